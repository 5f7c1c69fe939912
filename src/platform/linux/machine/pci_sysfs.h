#pragma once
// The PCI BIOS calls answered from Linux's sysfs view of PCI configuration
// space: one folder per function, named 0000:BB:DD.F, each with a config
// file that reads as the function's configuration registers.
#include <string>

#include "platform/bios.h"
#include "platform/pci_bar_sizes.h"
#include "platform/pci_drivers.h"

// Where Linux lists the PCI functions.
inline const char* const SysfsPciDevicesRoot = "/sys/bus/pci/devices";

// Answers one INT 1Ah call (AH = B1h) from the functions of PCI domain 0
// listed under devicesRoot, with the register use of the real-mode PCI BIOS:
//  - B101h: present when at least one function is listed: AH 00h, AL 01h
//    (configuration mechanism #1), BX 0210h (version 2.10), CL the highest
//    bus number listed, EDX "PCI ", EDI 0 (there is no protected-mode entry
//    point). With nothing listed the registers come back unchanged, as from a
//    BIOS without PCI support.
//  - B108h, B109h, B10Ah: bus in BH, DevFn in BL, register in DI; value in
//    CL, CX, ECX and AH 00h. A function that is not listed reads all ones
//    with AH 00h, as the bus does. A register that the config file does not
//    give (unprivileged readers see only its first 64 bytes), one beyond
//    FFh, or one not aligned to the width gives AH 87h and ECX unchanged.
//  - any other B1h function: AH 81h.
void SysfsPciCall(const std::string& devicesRoot, BiosRegisters& regs);

// The sizes of the BARs of the function at bus/devFn of PCI domain 0 under
// devicesRoot, from its resource file (end - start + 1 of each of the first
// six lines; 0 for an unused BAR). False when the file cannot be read.
bool SysfsPciBarSizes(const std::string& devicesRoot, uint8_t bus, uint8_t devFn, uint32_t (&sizes)[PciBarCount]);

// The driver bound to the function at bus/devFn of PCI domain 0 under
// devicesRoot, from the name of its driver link; false when it has none.
bool SysfsPciDriverName(const std::string& devicesRoot, uint8_t bus, uint8_t devFn,
                        char (&name)[PciDriverNameLength + 1]);
