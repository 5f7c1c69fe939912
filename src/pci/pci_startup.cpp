/*
 * Resets the shared PCI state so a repeated run inherits nothing.
 */
#include "pci/pci.h"

void PciStartup() {
  PciBiosInfo = PciBiosInfoRecord{};
  for (PciDevice& d : PciDeviceTable) d = PciDevice{};
  PciDeviceCount = 0;
}
