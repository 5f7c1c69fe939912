#pragma once
// The second half of drive discovery: the channels of PCI mass-storage
// controllers, then the extra position at port 100h.

// Adds the PCI controller channels and port 100h to DriveTable when a PCI
// BIOS is present; ScanDrives calls it after the legacy slots.
void ScanControllerChannels();
