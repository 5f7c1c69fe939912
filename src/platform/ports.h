#pragma once
// The PC's I/O port space. Each call is exactly one access of the stated
// width, reaching the device at once and in program order.
#include <cstdint>

void PortWriteByte(uint16_t port, uint8_t value);
uint8_t PortReadByte(uint16_t port);
uint16_t PortReadWord(uint16_t port);

// Called before each command sent to the command block at basePort, ahead of
// the command's first access, and never inside a wait's polling. The port
// space may be shared with an operating system whose drivers can take a
// block at any time (while the program waits for the operator, say): a
// platform that shares it makes sure the block is still free, taking the
// permission for it before its first command. False when the system
// refuses the block or a driver has taken it: the refusal is said
// (RefuseAccess, which ends the program but in the command-line mode) and
// the command must not be sent.
bool PortBlockStillFree(uint16_t basePort);

// Whether the operating system refuses the program every I/O port, so that
// none may even be asked for: a Linux kernel locked down, as it starts under
// UEFI Secure Boot. The drives behind the ports are then reached, if at all,
// through the kernel's own drivers.
bool PortSpaceLockedDown();

// Whether a driver of the operating system holds the command block at
// basePort: the probe then leaves the block alone, not one access, and the
// drives behind it are reached through the kernel, if at all.
bool PortBlockHeldByDriver(uint16_t basePort);
