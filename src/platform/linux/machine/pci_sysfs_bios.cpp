// The live PC's PCI BIOS under Linux: configuration space as sysfs shows it,
// and the BAR sizes the kernel found.
#include "platform/bios.h"
#include "platform/linux/machine/pci_sysfs.h"
#include "platform/pci_bar_sizes.h"

void BiosPciCall(BiosRegisters& regs) { SysfsPciCall(SysfsPciDevicesRoot, regs); }

bool PciBarSizes(uint8_t bus, uint8_t devFn, uint32_t (&sizes)[PciBarCount]) {
  return SysfsPciBarSizes(SysfsPciDevicesRoot, bus, devFn, sizes);
}
