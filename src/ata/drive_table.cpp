#include "ata/drive_table.h"

#include "ata/channel_ports.h"
#include "ata/controller_channels.h"

DriveSlot DriveTable[DriveSlotCount + 1];
uint8_t DriveCount;

namespace {

// The primary and secondary channels at their ISA addresses.
constexpr DriveSlot LegacySlots[4] = {
    {0, PrimaryChannel.Base, 0, PrimaryChannel.Control},
    {1, PrimaryChannel.Base, 1, PrimaryChannel.Control},
    {2, SecondaryChannel.Base, 0, SecondaryChannel.Control},
    {3, SecondaryChannel.Base, 1, SecondaryChannel.Control},
};

}  // namespace

namespace {

void FillLegacySlots() {
  for (int slot = 1; slot <= DriveSlotCount; ++slot) {
    DriveTable[slot].Index = static_cast<uint8_t>(slot - 1);
    DriveTable[slot].BasePort = 0;
    DriveTable[slot].Unit = 0;
  }
  for (int i = 0; i < 4; ++i) DriveTable[i + 1] = LegacySlots[i];
  DriveCount = 4;
}

}  // namespace

void ScanDrives() {
  FillLegacySlots();
  ScanControllerChannels();
}

bool ScanChannelSlots() {
  FillLegacySlots();
  return ScanPciChannels() && DriveCount < DriveSlotCount;
}
