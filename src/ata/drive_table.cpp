#include "ata/drive_table.h"

DriveSlot DriveTable[DriveSlotCount + 1];
uint8_t DriveCount;

namespace {

// The primary and secondary channels at their ISA addresses.
constexpr DriveSlot LegacySlots[4] = {
    {0, 0x1F0, 0, 0x3F6},
    {1, 0x1F0, 1, 0x3F6},
    {2, 0x170, 0, 0x376},
    {3, 0x170, 1, 0x376},
};

}  // namespace

void ScanDrives() {
  for (int slot = 1; slot <= DriveSlotCount; ++slot) {
    DriveTable[slot].Index = static_cast<uint8_t>(slot - 1);
    DriveTable[slot].BasePort = 0;
    DriveTable[slot].Unit = 0;
  }
  for (int i = 0; i < 4; ++i) DriveTable[i + 1] = LegacySlots[i];
  DriveCount = 4;
  ScanControllerChannels();
}
