#pragma once
// Port accesses as tests write their expected logs, and how they compare.
#include <cstdint>

#include "platform/sim/port_log/port_log.h"

// Accesses in tests' expected logs; the tick is not compared.
inline PortAccess LogWrite(uint16_t port, uint8_t value) { return {PortDirection::Write, 8, port, value, 0}; }
inline PortAccess LogRead(uint16_t port, uint8_t value) { return {PortDirection::Read, 8, port, value, 0}; }
inline PortAccess LogReadWord(uint16_t port, uint16_t value) { return {PortDirection::Read, 16, port, value, 0}; }
inline bool SameAccess(const PortAccess& a, const PortAccess& b) {
  return a.Direction == b.Direction && a.Width == b.Width && a.Port == b.Port && a.Value == b.Value;
}
