#pragma once
// Where drives may be: the legacy channels, the channels of PCI
// mass-storage controllers, and the extra position at port 100h.
#include <cstdint>

struct DriveSlot {
  uint8_t Index;         // slot number - 1
  uint16_t BasePort;     // command block
  uint8_t Unit;          // 0 master, 1 slave
  uint16_t ControlPort;  // alternate status / device control; never accessed
};

constexpr int DriveSlotCount = 13;

// Numbered 1 to 13: DriveTable[0] is unused so that slot i is DriveTable[i].
extern DriveSlot DriveTable[DriveSlotCount + 1];
extern uint8_t DriveCount;

// The extra position at 100h (ExtraChannel) holds a master only.
constexpr uint8_t ExtraUnit = 0;

// Fills DriveTable and DriveCount: the four legacy slots, then the PCI
// controller channels and port 100h when a PCI BIOS is present.
void ScanDrives();

// ScanDrives up to port 100h: the legacy slots and the PCI controller
// channels, without touching a drive port. True when ScanDrives would go on
// to try port 100h (a PCI BIOS answered and the table has room).
bool ScanChannelSlots();

// The PCI controller channels alone; true when a PCI BIOS answered.
bool ScanPciChannels();
// The extra position at port 100h, taken into the table as ScanDrives takes
// it once a drive has answered IDENTIFY there. False when the table is full.
bool AddExtraSlot();
