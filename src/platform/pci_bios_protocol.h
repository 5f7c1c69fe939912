#pragma once
// The register protocol of the PCI BIOS (INT 1Ah, AH = B1h), the same for
// every backend: a backend says what its configuration space holds, and
// PciBiosAnswer packs and unpacks the registers around it.
#include <cstdint>

#include "platform/bios.h"

// What the installation check (B101h) reports when it answers with AH 00h.
struct PciBiosIdentity {
  uint8_t MajorVersion = 0x02;      // BH, BCD: interface level 2.10
  uint8_t MinorVersion = 0x10;      // BL
  uint8_t Mechanism = 0x01;         // AL: configuration mechanism #1
  uint8_t LastBus = 0;              // CL
  uint32_t Signature = 0x20494350;  // EDX, "PCI "
  uint32_t EntryPoint = 0;          // EDI
};

class PciConfigSource {
 public:
  virtual ~PciConfigSource() = default;
  // False: no PCI BIOS answers at all, and the registers come back as they
  // went in. True: status is AH; when it is 00h, identity is reported.
  virtual bool InstallationCheck(uint8_t& status, PciBiosIdentity& identity) = 0;
  // Reads width (1, 2 or 4) bytes at an aligned register inside the 256
  // bytes of a function. Answers the status: 00h with value filled (a
  // function that is not there reads all ones, as the bus does), or a
  // failure code, in which case the source may leave its own ECX.
  virtual uint8_t ReadConfig(uint8_t bus, uint8_t devFn, uint8_t reg, int width, uint32_t& value, uint32_t& ecx) = 0;
};

// Answers one INT 1Ah call: B101h, B108h, B109h, B10Ah; any other B1xxh
// function gives AH 81h, a register that is unaligned or past FFh AH 87h.
// A call outside the B1h group leaves the registers alone.
void PciBiosAnswer(PciConfigSource& source, BiosRegisters& regs);
