#pragma once
// The PCI layer: PCI BIOS calls and the bus scan.
#include "pci/pci_bios.h"
#include "pci/pci_scan.h"

// The PCI layer's start-up: PciBiosInfo, the device table and
// PciDeviceCount all zero.
void PciStartup();
