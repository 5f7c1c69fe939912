#pragma once
// The second half of drive discovery: the channels of PCI mass-storage
// controllers, then the extra position at port 100h.
#include "pci/pci_scan.h"

// Whether record i of PciDeviceTable gave the drive table a channel.
extern bool PciDeviceGaveSlots[PciDeviceTableSize + 1];

// Adds the PCI controller channels and port 100h to DriveTable when a PCI
// BIOS is present; ScanDrives calls it after the legacy slots.
void ScanControllerChannels();

// The PCI controller channels alone; true when a PCI BIOS answered.
bool ScanPciChannels();
// The extra position at port 100h, taken into the table as ScanDrives takes
// it once a drive has answered IDENTIFY there. False when the table is full.
bool AddExtraSlot();
