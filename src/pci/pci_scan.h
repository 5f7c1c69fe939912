#pragma once
// The PCI bus scan and the table of the functions it found.
#include <cstdint>

#include "pci/pci_bios.h"
#include "pci/pci_constants.h"

// One recorded PCI function.
struct PciDevice {
  uint16_t VendorId;  // never 0000h or FFFFh here
  uint16_t DeviceId;
  uint8_t ClassCode;  // base class; 01h mass-storage controller
  uint8_t SubClass;
  uint8_t ProgIf;
  uint8_t IrqLine;
  uint8_t HeaderType;         // whole byte, bit 7 multi-function
  uint8_t FunctionNo;         // 0-7
  uint32_t Bar[PciBarCount];  // I/O BARs as read (bit 0 set); memory BARs and 64-bit upper halves 0
  // The addresses each recorded I/O BAR decodes, as the platform tells; 0
  // when Bar is 0 or the platform cannot tell.
  uint32_t BarSize[PciBarCount];
  // Where the function was found, so that a message can name it.
  uint8_t Bus;
  uint8_t Device;  // 0-31
};

constexpr int PciDeviceTableSize = 31;

// Numbered 1 to 31: PciDeviceTable[0] is unused so that record i is
// PciDeviceTable[i]. Records 1 to PciDeviceCount stand in scan order.
extern PciDevice PciDeviceTable[PciDeviceTableSize + 1];
extern uint8_t PciDeviceCount;

// Rebuilds the table from every function on buses 0 to PciBiosInfo.LastBus.
// Needs a successful PciBiosPresent. Once 31 functions are recorded the scan
// ends: the table has no room for more.
void PciScanBus();
