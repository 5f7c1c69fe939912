#pragma once
// The PCI bus scan and the table of the functions it found.
#include <cstdint>

#include "pci/pci_bios.h"

// Configuration-space registers the scan reads.
namespace pcireg {
constexpr uint8_t VendorId = 0x00;    // word
constexpr uint8_t DeviceId = 0x02;    // word
constexpr uint8_t ProgIf = 0x09;      // byte
constexpr uint8_t SubClass = 0x0A;    // byte
constexpr uint8_t ClassCode = 0x0B;   // byte
constexpr uint8_t HeaderType = 0x0E;  // byte
constexpr uint8_t Bar0 = 0x10;        // six doublewords, 10h to 24h
constexpr uint8_t IrqLine = 0x3C;     // byte
}  // namespace pcireg

constexpr uint8_t PciHeaderMultiFunction = 0x80;  // header type bit 7
constexpr uint32_t PciBarIoSpace = 0x00000001;    // BAR bit 0: I/O space
constexpr uint16_t PciNoVendor = 0xFFFF;          // vendor ID of an empty function
constexpr int PciBarCount = 6;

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
  uint32_t Bar[PciBarCount];  // I/O BARs as read (bit 0 set); memory BARs 0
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
