// The live I/O ports: the x86 in and out instructions, one access each, in
// program order, after permission for the command block has been taken.
#include "platform/ports.h"

#include "platform/linux/machine/port_access.h"

#if !defined(__x86_64__) && !defined(__i386__)
#error "kestrow drives ATA task-file registers with the x86 in/out instructions: build it for x86 or x86-64"
#endif

void PortWriteByte(uint16_t port, uint8_t value) {
  bool held = PortAccessBegin(port);
  asm volatile("outb %0, %1" : : "a"(value), "Nd"(port) : "memory");
  if (held) PortAccessEnd();
}

uint8_t PortReadByte(uint16_t port) {
  bool held = PortAccessBegin(port);
  uint8_t value;
  asm volatile("inb %1, %0" : "=a"(value) : "Nd"(port) : "memory");
  if (held) PortAccessEnd();
  return value;
}

uint16_t PortReadWord(uint16_t port) {
  bool held = PortAccessBegin(port);
  uint16_t value;
  asm volatile("inw %1, %0" : "=a"(value) : "Nd"(port) : "memory");
  if (held) PortAccessEnd();
  return value;
}

bool PortBlockStillFree(uint16_t basePort) { return PortBlockOpenForCommand(basePort); }

bool PortSpaceLockedDown() { return KernelLockedDown(); }

bool PortBlockHeldByDriver(uint16_t basePort) { return PortBlockClaimed(basePort); }
