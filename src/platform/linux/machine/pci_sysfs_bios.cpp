// The live PC's PCI BIOS under Linux: configuration space as sysfs shows it.
#include "platform/bios.h"
#include "platform/linux/machine/pci_sysfs.h"

void BiosPciCall(BiosRegisters& regs) { SysfsPciCall(SysfsPciDevicesRoot, regs); }
