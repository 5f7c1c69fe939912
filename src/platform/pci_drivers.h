#pragma once
// Which driver of the running system holds a PCI function, as the platform
// knows it: on Linux the function's driver link in sysfs. Without a kernel
// (the PCI BIOS alone) no function has a driver.
#include <cstdint>

constexpr int PciDriverNameLength = 31;

// Fills name with the driver bound to the function at bus/devFn ("ahci",
// "nvme"), cut to PciDriverNameLength characters; false when no driver is
// bound to it or the platform cannot tell (name is then empty).
bool PciDriverName(uint8_t bus, uint8_t devFn, char (&name)[PciDriverNameLength + 1]);
