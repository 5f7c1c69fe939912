#pragma once
// Which PCI functions the drive table takes channels from, and where their
// channels' command and control blocks lie.
#include <cstdint>

#include "ata/ata_constants.h"
#include "pci/pci_constants.h"

// RAID, ATA and other mass-storage controllers. Subclass 01h (IDE) is not
// taken: such controllers sit on the legacy ports in compatibility mode.
constexpr bool GivesAtaSlots(uint8_t classCode, uint8_t subClass) {
  return classCode == PciClassMassStorage &&
         (subClass == PciSubClassRaid || subClass == PciSubClassAta || subClass == PciSubClassOtherMassStorage);
}

// A controller's two channels, by the indexes of their BARs: the primary's
// command block at BAR0 and control block at BAR1, the secondary's at BAR2
// and BAR3.
struct PciChannelBars {
  int Command;
  int Control;
};
constexpr PciChannelBars PciChannels[] = {{0, 1}, {2, 3}};

// The PCI IDE native-mode layout, which ATA RAID chips keep: each channel's
// command block BAR decodes its 8 task-file ports, its control block BAR 4
// ports. A size the platform cannot tell is 0, and fits no channel.
constexpr uint32_t PciCommandBarSize = CommandBlockPorts;
constexpr uint32_t PciControlBarSize = 4;
constexpr bool PciChannelSizesFit(uint32_t commandSize, bool hasControl, uint32_t controlSize) {
  return commandSize == PciCommandBarSize && (!hasControl || controlSize == PciControlBarSize);
}

// The command block of a channel BAR, an I/O BAR with bit 0 set: BAR - 1,
// its low 16 bits alone.
constexpr uint16_t ChannelBase(uint32_t commandBar) { return static_cast<uint16_t>(commandBar - 1); }
// The alternate status / device control register: offset 2 of the control
// block that an I/O BAR names.
constexpr uint16_t ChannelControlPort(uint32_t controlBar) { return static_cast<uint16_t>(controlBar - 1 + 2); }
