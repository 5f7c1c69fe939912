#pragma once
// Where drives may be: the legacy channels, the channels of PCI
// mass-storage controllers and the extra position at port 100h, reached
// through their ports; after them the kernel's disks that may be ATA
// drives, reached through the kernel's ATA pass-through.
#include <cstdint>

#include "platform/kernel_disks.h"

struct DriveSlot {
  uint8_t Index;         // slot number - 1
  uint16_t BasePort;     // command block
  uint8_t Unit;          // 0 master, 1 slave
  uint16_t ControlPort;  // alternate status / device control; never accessed
  // 0: the drive is reached through the ports above; n: through kernel
  // disk n of KernelDiskTable (numbered from 1), the ports unused.
  uint16_t KernelDiskNumber = 0;
};

// The port slots: at most 13.
constexpr int DriveSlotCount = 13;
// Every slot, the kernel's numbered on from the port slots: as many as the
// list's two-column number field shows.
constexpr int ListedSlotLimit = 99;
// Every disk the kernel can name: sd names its disks sda to sdzzz (26 + 26^2
// + 26^3), which the kernel's own limit on sd disks matches.
constexpr int KernelDiskLimit = 18278;

// Numbered 1 to 99: DriveTable[0] is unused so that slot i is DriveTable[i].
// Slots 1 to DriveCount are port slots, the next KernelSlotCount kernel ones:
// a kernel disk gets a slot once it has answered IDENTIFY (AddKernelSlot).
extern DriveSlot DriveTable[ListedSlotLimit + 1];
extern uint8_t DriveCount;
extern uint8_t KernelSlotCount;
// The kernel's disks that may be ATA drives, in the kernel's order, and how
// many.
extern KernelDisk KernelDiskTable[KernelDiskLimit];
extern int KernelDiskCount;

// The last slot in use.
inline int LastSlot() { return DriveCount + KernelSlotCount; }

// The extra position at 100h (ExtraChannel) holds a master only.
constexpr uint8_t ExtraUnit = 0;

// Every slot: fills DriveTable and DriveCount with the four legacy slots,
// then the PCI controller channels and port 100h when a PCI BIOS is
// present; then (outside replay) KernelDiskTable with the kernel's disks
// that may be ATA drives, none of them with a slot yet.
void ScanDrives();

// The next slot of the list for kernel disk `diskNumber` (numbered from
// 1): its number, or 0 when the list is full.
int AddKernelSlot(int diskNumber);

// The slot of a drive named by its address, the table built as ScanDrives
// builds it up to port 100h without touching a drive port: 0 when no slot
// lies there. The extra position at 100h is taken in only where ScanDrives
// would try it, without the IDENTIFY that decides it there.
int ScanSlotForAddress(uint16_t basePort, uint8_t unit);

// The slot of a kernel disk named by its device name (sda), looked for
// among all the kernel's disks, the table built from the legacy slots and
// that disk alone (outside replay), without touching a drive port: 0 when
// the kernel has no such disk or leaves it out. Its number is not the
// list's.
int ScanSlotForKernelName(const char* name);
