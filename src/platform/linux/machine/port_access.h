#pragma once
// Permission for the live port accesses. Each ATA command block is eight
// ports at an address that is a multiple of 8 (legacy 1F0h, 170h, 100h, or
// a PCI command-block BAR, which is aligned to its size). Before the first
// access to a block the program takes permission for exactly those eight
// ports and makes sure no kernel driver holds any of them, and it looks
// again before each command (a driver can load while the program waits for
// the operator, or for a drive). A refusal there is said in one line and
// ends the program, but in the command-line mode, which gives that drive
// up; a refusal at an access itself always ends the program.
#include <cstdint>
#include <string>
#include <string_view>

constexpr uint16_t PortBlockMask = 0xFFF8;
// ioperm() covers the ports below this; a block above needs iopl(3), which
// opens every port, so that privilege is held only around each access.
constexpr uint32_t PortIopermLimit = 0x400;

// Called before every access to port; returns whether the access needs
// PortAccessEnd afterwards (a block above PortIopermLimit).
bool PortAccessBegin(uint16_t port);
void PortAccessEnd();

// Before a command to the block at basePort: the permission and the driver
// check for a block not yet open, the driver check again for one open.
// False when either refuses (RefuseAccess said so; the block's permission
// is given back when a driver holds it).
bool PortBlockOpenForCommand(uint16_t basePort);

// Whether the kernel is locked down (/sys/kernel/security/lockdown shows
// integrity or confidentiality): it then refuses ioperm() and iopl() to
// every process, root too. Read once.
bool KernelLockedDown();

// Whether the driver check finds a kernel driver on the block (a claim in
// /proc/ioports or a bound PCI function); a block whose state cannot be
// told is not held here, and its first access refuses as before.
bool PortBlockClaimed(uint16_t basePort);

// The mode in force from the text of /sys/kernel/security/lockdown
// ("none [integrity] confidentiality" gives "integrity"); empty if none.
std::string LockdownMode(std::string_view text);

// What a refused ioperm()/iopl() ends the program with, its name put in
// front: errno err, whether the process runs as root, the lockdown mode in
// force.
std::string PortPermissionRefusalLine(uint32_t first, uint32_t last, int err, bool root,
                                      const std::string& lockdownMode);
