#pragma once
// The PCI BIOS, INT 1Ah function group B1h: the installation check and the
// configuration-space reads of a byte, a word and a doubleword. Each
// operation is one interrupt call; AH alone tells success from failure.
#include <cstdint>

#include "platform/bios.h"

// Device number (0-31) times 8 plus function number (0-7).
using DevFn = uint8_t;
// 00h: the call succeeded; any other value is a PCI BIOS failure code.
using PciStatus = uint8_t;

constexpr PciStatus PciSuccessful = pcibios::Successful;

constexpr DevFn MakeDevFn(uint8_t device, uint8_t function) { return static_cast<DevFn>(device * 8 + function); }

// What the installation check says about the BIOS; written only when it
// succeeds. Only LastBus is used.
struct PciBiosInfoRecord {
  uint8_t MajorVersion;  // interface level, BCD
  uint8_t MinorVersion;  // interface level, BCD
  uint32_t EntryPoint;   // EDI as returned (protected-mode entry), not interpreted
  uint8_t Mechanism;     // hardware-mechanism bits (AL), not interpreted
  uint8_t LastBus;       // buses 0 to LastBus exist
};

extern PciBiosInfoRecord PciBiosInfo;

// Installation check (B101h). True when the BIOS answers with AH = 00h; then
// BH, BL, EDI, AL and CL are stored in PciBiosInfo. Otherwise nothing is
// stored. Neither the carry flag nor the signature in EDX is looked at.
bool PciBiosPresent();

// Configuration reads (B108h, B109h, B10Ah): bus in BH, DevFn in BL, register
// number in DI. The value register (CL, CX, ECX) is stored into value
// whatever the status; the result is AH.
PciStatus PciReadConfigByte(uint8_t bus, DevFn devFn, uint8_t reg, uint8_t& value);
PciStatus PciReadConfigWord(uint8_t bus, DevFn devFn, uint8_t reg, uint16_t& value);
PciStatus PciReadConfigDword(uint8_t bus, DevFn devFn, uint8_t reg, uint32_t& value);
