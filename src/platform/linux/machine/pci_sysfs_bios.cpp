// The live PC's PCI BIOS under Linux: configuration space as sysfs shows it,
// the BAR sizes the kernel found and the drivers bound to the functions.
#include "platform/bios.h"
#include "platform/linux/machine/pci_sysfs.h"
#include "platform/pci_bar_sizes.h"

void BiosPciCall(BiosRegisters& regs) { SysfsPciCall(SysfsPciDevicesRoot, regs); }

bool PciBarSizes(uint8_t bus, uint8_t devFn, uint32_t (&sizes)[PciBarCount]) {
  return SysfsPciBarSizes(SysfsPciDevicesRoot, bus, devFn, sizes);
}

bool PciDriverName(uint8_t bus, uint8_t devFn, char (&name)[PciDriverNameLength + 1]) {
  return SysfsPciDriverName(SysfsPciDevicesRoot, bus, devFn, name);
}
