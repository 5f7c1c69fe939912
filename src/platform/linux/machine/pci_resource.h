#pragma once
// A PCI function's resource file in sysfs: one line per resource, "start
// end flags" in hexadecimal ("0x000000000000d000 0x000000000000d007
// 0x0000000000040101"), the six BARs first. The kernel sized every BAR when
// it enumerated the bus; an unused one reads 0 0 0.
#include <cstdint>
#include <string_view>

#include "pci/pci_constants.h"

struct PciResourceLine {
  uint64_t Start = 0;
  uint64_t End = 0;
  uint64_t Flags = 0;
  // The addresses the BAR decodes, end and start included; 0 when unused.
  uint64_t Size() const { return End >= Start && (Start != 0 || End != 0) ? End - Start + 1 : 0; }
};

// The kernel's IORESOURCE_IO flag: the resource is in I/O port space.
constexpr uint64_t PciResourceIo = 0x100;

// The lines of the six BARs, in order; a line that is missing or does not
// read as three numbers stays 0 0 0.
void ParsePciResourceBars(std::string_view resource, PciResourceLine (&bars)[PciBarCount]);
