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
  uint8_t KernelDisk = 0;
};

// The port slots: at most 13.
constexpr int DriveSlotCount = 13;
// Every slot, the kernel's numbered on from the port slots: as many as the
// list's two-column number field shows.
constexpr int ListedSlotLimit = 99;

// Numbered 1 to 99: DriveTable[0] is unused so that slot i is DriveTable[i].
// Slots 1 to DriveCount are port slots, the next KernelSlotCount kernel ones.
extern DriveSlot DriveTable[ListedSlotLimit + 1];
extern uint8_t DriveCount;
extern uint8_t KernelSlotCount;
// The kernel disks of the kernel slots, in the kernel's order.
extern KernelDisk KernelDiskTable[ListedSlotLimit];

// The last slot in use.
inline int LastSlot() { return DriveCount + KernelSlotCount; }

// The extra position at 100h (ExtraChannel) holds a master only.
constexpr uint8_t ExtraUnit = 0;

// Fills DriveTable, DriveCount and KernelSlotCount: the four legacy slots,
// then the PCI controller channels and port 100h when a PCI BIOS is
// present, then (outside replay) one slot per kernel disk that may be an
// ATA drive.
void ScanDrives();

// The legacy slots, then the kernel's disks after them (outside replay),
// without touching a drive port: the table for a drive named by its kernel
// device. The kernel slots' numbers are not those of ScanDrives, which
// puts the PCI channels and port 100h before them.
void ScanKernelSlots();

// ScanDrives up to port 100h: the legacy slots and the PCI controller
// channels, without touching a drive port. True when ScanDrives would go on
// to try port 100h (a PCI BIOS answered and the table has room).
bool ScanChannelSlots();

// The PCI controller channels alone; true when a PCI BIOS answered.
bool ScanPciChannels();
// The extra position at port 100h, taken into the table as ScanDrives takes
// it once a drive has answered IDENTIFY there. False when the table is full.
bool AddExtraSlot();
