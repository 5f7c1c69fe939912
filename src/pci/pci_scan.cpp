#include "pci/pci_scan.h"

#include "platform/pci_bar_sizes.h"

PciDevice PciDeviceTable[PciDeviceTableSize + 1];
uint8_t PciDeviceCount;

namespace {

constexpr int DevicesPerBus = 32;
constexpr int FunctionsPerDevice = 8;

// Fills record n from the function at bus/devFn, whose identity and header
// type have already been read.
void RecordFunction(int n, uint8_t bus, DevFn devFn, uint8_t function, uint16_t vendorId, uint16_t deviceId,
                    uint8_t headerType) {
  PciDevice& d = PciDeviceTable[n];
  PciReadConfigByte(bus, devFn, pcireg::ClassCode, d.ClassCode);
  PciReadConfigByte(bus, devFn, pcireg::SubClass, d.SubClass);
  PciReadConfigByte(bus, devFn, pcireg::ProgIf, d.ProgIf);
  ++PciDeviceCount;
  d.HeaderType = headerType;
  d.FunctionNo = function;
  d.Bus = bus;
  d.Device = static_cast<uint8_t>(devFn >> 3);
  d.VendorId = vendorId;
  d.DeviceId = deviceId;
  // Only I/O BARs are of use; a memory BAR is kept as 0, and so is the
  // upper half of a 64-bit memory BAR, whose bit 0 is an address bit.
  bool upperHalf = false;
  for (int i = 0; i < PciBarCount; ++i) {
    PciReadConfigDword(bus, devFn, PciBarRegister(i), d.Bar[i]);
    const uint32_t read = d.Bar[i];
    if (upperHalf || !(read & PciBarIoSpace)) d.Bar[i] = 0;
    upperHalf = !upperHalf && PciBarIsMemory64(read);
  }
  PciReadConfigByte(bus, devFn, pcireg::IrqLine, d.IrqLine);
  uint32_t sizes[PciBarCount];
  PciBarSizes(bus, devFn, sizes);
  for (int i = 0; i < PciBarCount; ++i) d.BarSize[i] = d.Bar[i] != 0 ? sizes[i] : 0;
}

}  // namespace

void PciScanBus() {
  PciDeviceCount = 0;
  int next = 1;
  const unsigned lastBus = PciBiosInfo.LastBus;  // wide, so bus FFh ends the loop
  for (unsigned bus = 0; bus <= lastBus; ++bus) {
    for (uint8_t device = 0; device < DevicesPerBus; ++device) {
      uint16_t previousDeviceId = 0xFFFF;
      for (uint8_t function = 0; function < FunctionsPerDevice; ++function) {
        const uint8_t b = static_cast<uint8_t>(bus);
        const DevFn devFn = MakeDevFn(device, function);
        uint16_t vendorId;
        uint16_t deviceId;
        const PciStatus vendorStatus = PciReadConfigWord(b, devFn, pcireg::VendorId, vendorId);
        const PciStatus deviceStatus = PciReadConfigWord(b, devFn, pcireg::DeviceId, deviceId);
        if (vendorStatus != PciSuccessful || deviceStatus != PciSuccessful || vendorId == PciNoVendor) continue;
        uint8_t headerType;
        PciReadConfigByte(b, devFn, pcireg::HeaderType, headerType);
        // A single-function device may answer on every function number with
        // a copy of itself: the same device ID without the multi-function
        // bit ends the device. The comparison is with the last function of
        // this device that answered, vendor 0000h included.
        if (deviceId == previousDeviceId && !(headerType & PciHeaderMultiFunction)) break;
        if (vendorId != 0x0000) {
          RecordFunction(next, b, devFn, function, vendorId, deviceId, headerType);
          ++next;
          if (PciDeviceCount == PciDeviceTableSize) return;
        }
        previousDeviceId = deviceId;
      }
    }
  }
}
