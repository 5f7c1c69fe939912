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

// Fills DriveTable and DriveCount: the four legacy slots, then the PCI
// controller channels and port 100h when a PCI BIOS is present.
void ScanDrives();
