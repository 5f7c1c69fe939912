#pragma once
// Which PCI functions the drive table takes channels from, and where a
// channel's command block may lie.
#include <cstdint>

#include "ata/ata_constants.h"

constexpr uint8_t PciClassMassStorage = 0x01;
constexpr uint8_t PciSubClassRaid = 0x04;
constexpr uint8_t PciSubClassAta = 0x05;
constexpr uint8_t PciSubClassOtherMassStorage = 0x80;

// RAID, ATA and other mass-storage controllers. Subclass 01h (IDE) is not
// taken: such controllers sit on the legacy ports in compatibility mode.
constexpr bool GivesAtaSlots(uint8_t classCode, uint8_t subClass) {
  return classCode == PciClassMassStorage &&
         (subClass == PciSubClassRaid || subClass == PciSubClassAta || subClass == PciSubClassOtherMassStorage);
}

// The command block of a channel BAR, an I/O BAR with bit 0 set: BAR - 1,
// its low 16 bits alone.
constexpr uint16_t ChannelBase(uint32_t commandBar) { return static_cast<uint16_t>(commandBar - 1); }
