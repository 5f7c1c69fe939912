#pragma once
// Which port of a JMicron bridge has a drive: register 720Fh of the bridge,
// read with the bridge's own command (DFh, a one-byte read), shows 04h for
// a drive on port 0 and 40h for one on port 1. smartctl reads it when the
// database names no port.
#include <cstdint>

#include "ata/pass_through_protocol.h"

constexpr uint16_t JMicronPortRegister = 0x720F;
constexpr uint32_t JMicronRegisterBytes = 1;

// The CDB that reads `length` bytes of the bridge's registers from address.
int BuildJMicronRegisterRead(uint16_t address, uint8_t (&cdb)[PassThroughCdbBytes]);

struct JMicronPorts {
  bool Port0 = false;
  bool Port1 = false;
};
JMicronPorts JMicronPortsFrom(uint8_t registerValue);
