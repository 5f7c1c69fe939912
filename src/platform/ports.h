#pragma once
// The PC's I/O port space. Each call is exactly one access of the stated
// width, reaching the device at once and in program order.
#include <cstdint>

void PortWriteByte(uint16_t port, uint8_t value);
uint8_t PortReadByte(uint16_t port);
uint16_t PortReadWord(uint16_t port);
