#pragma once
// How many addresses each BAR of a PCI function decodes, as the platform
// knows it. The PCI BIOS cannot tell: finding a BAR's size on the bus means
// writing FFFFFFFFh into it and reading back, a configuration write that
// this program never makes. A platform that enumerated the bus itself (the
// Linux kernel, in sysfs) knows every size.
#include <cstdint>

#include "pci/pci_constants.h"

// Fills sizes with the number of addresses BAR0 to BAR5 of the function at
// bus/devFn decode (0: no BAR there). False when the platform cannot tell;
// sizes is then all 0.
bool PciBarSizes(uint8_t bus, uint8_t devFn, uint32_t (&sizes)[PciBarCount]);
