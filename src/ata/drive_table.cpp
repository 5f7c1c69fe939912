#include "ata/drive_table.h"

#include <cstring>

#include "ata/channel_ports.h"
#include "ata/controller_channels.h"
#include "ata/replay_mode.h"

DriveSlot DriveTable[ListedSlotLimit + 1];
uint8_t DriveCount;
uint8_t KernelSlotCount;
KernelDisk KernelDiskTable[KernelDiskLimit];
int KernelDiskCount;

namespace {

// The primary and secondary channels at their ISA addresses.
constexpr DriveSlot LegacySlots[4] = {
    {0, PrimaryChannel.Base, 0, PrimaryChannel.Control},
    {1, PrimaryChannel.Base, 1, PrimaryChannel.Control},
    {2, SecondaryChannel.Base, 0, SecondaryChannel.Control},
    {3, SecondaryChannel.Base, 1, SecondaryChannel.Control},
};

// The kernel's disks, every one the kernel names. A replayed drive comes
// from the file, never from a disk.
void ScanKernelDisks() { KernelDiskCount = ReplayMode ? 0 : KernelDisksFind(KernelDiskTable, KernelDiskLimit); }

// Every slot cleared, each numbered (Index is its number less one), then
// the four legacy slots.
void FillLegacySlots() {
  KernelSlotCount = 0;
  KernelDiskCount = 0;
  for (int slot = 1; slot <= ListedSlotLimit; ++slot) DriveTable[slot] = DriveSlot{};
  for (int slot = 1; slot <= DriveSlotCount; ++slot) DriveTable[slot].Index = static_cast<uint8_t>(slot - 1);
  for (int i = 0; i < 4; ++i) DriveTable[i + 1] = LegacySlots[i];
  DriveCount = 4;
}

}  // namespace

void ScanDrives() {
  FillLegacySlots();
  ScanControllerChannels();
  ScanKernelDisks();
}

int AddKernelSlot(int diskNumber) {
  if (LastSlot() >= ListedSlotLimit) return 0;
  const int slot = LastSlot() + 1;
  DriveTable[slot] = DriveSlot{static_cast<uint8_t>(slot - 1), 0, 0, 0, static_cast<uint16_t>(diskNumber)};
  ++KernelSlotCount;
  return slot;
}

int ScanSlotForAddress(uint16_t basePort, uint8_t unit) {
  FillLegacySlots();
  const bool extraTried = ScanPciChannels() && DriveCount < DriveSlotCount;
  for (int slot = 1; slot <= DriveCount; ++slot)
    if (DriveTable[slot].BasePort == basePort && DriveTable[slot].Unit == unit) return slot;
  if (extraTried && basePort == ExtraChannel.Base && unit == ExtraUnit && AddExtraSlot()) return DriveCount;
  return 0;
}

int ScanSlotForKernelName(const char* name) {
  FillLegacySlots();
  ScanKernelDisks();
  for (int k = 1; k <= KernelDiskCount; ++k)
    if (std::strcmp(name, KernelDiskTable[k - 1].Name) == 0) return AddKernelSlot(k);
  return 0;
}
