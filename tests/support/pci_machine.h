#pragma once
// Simulated configuration spaces for the PCI tests.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstdio>
#include <ostream>
#include <string>
#include <vector>

#include "pci/pci.h"
#include "platform/sim/model/sim_machine.h"

// A fresh machine with a PCI BIOS (last bus 0) and an empty bus, and the
// PCI layer as at program start.
inline void FreshPciMachine() {
  SimReset();
  PciStartup();
  Machine.Pci.Bios.Present = true;
}

// A function with its identity and header type; the rest of its space 0.
inline SimPciFunction& AddFunction(uint8_t bus, uint8_t device, uint8_t function, uint16_t vendorId, uint16_t deviceId,
                                   uint8_t headerType = 0x00) {
  return Machine.Pci.At(bus, device, function).Identity(vendorId, deviceId).HeaderType(headerType);
}

// The PCI function of kestrow-machine(5)'s example, a RAID controller
// (1095h:3112h) at device 4 whose primary channel is at C000h with its
// control block at C100h, behind a PCI BIOS with last bus 0: the "pci_bios"
// and "pci" members of a machine file, without the braces around them.
inline const std::string PinnedPciSections = R"(
  "pci_bios": { "last_bus": 0, "status": "00h" },
  "pci": [ { "bus": 0, "device": 4, "function": 0,
             "vendor_id": "1095h", "device_id": "3112h",
             "class": "01h", "subclass": "04h", "prog_if": "00h", "header_type": "00h", "irq": 11,
             "bars": ["C001h", "C101h", "C201h", "C301h", 0, "FEB00000h"],
             "config": { "40h": "12h" } } ])";

// A record, field by field, against the one expected.
inline void ExpectPciDevice(const PciDevice& d, const PciDevice& expected) {
  EXPECT_EQ(d.VendorId, expected.VendorId);
  EXPECT_EQ(d.DeviceId, expected.DeviceId);
  EXPECT_EQ(d.ClassCode, expected.ClassCode);
  EXPECT_EQ(d.SubClass, expected.SubClass);
  EXPECT_EQ(d.ProgIf, expected.ProgIf);
  EXPECT_EQ(d.IrqLine, expected.IrqLine);
  EXPECT_EQ(d.HeaderType, expected.HeaderType);
  EXPECT_EQ(d.FunctionNo, expected.FunctionNo);
  for (int i = 0; i < PciBarCount; ++i) EXPECT_EQ(d.Bar[i], expected.Bar[i]) << "Bar[" << i << "]";
  for (int i = 0; i < PciBarCount; ++i) EXPECT_EQ(d.BarSize[i], expected.BarSize[i]) << "BarSize[" << i << "]";
  EXPECT_EQ(d.Bus, expected.Bus);
  EXPECT_EQ(d.Device, expected.Device);
}

// What a record says about where it came from and what it is.
struct Found {
  uint16_t VendorId;
  uint16_t DeviceId;
  uint8_t FunctionNo;
  bool operator==(const Found&) const = default;
};

inline void PrintTo(const Found& f, std::ostream* os) {
  char buf[32];
  std::snprintf(buf, sizeof buf, "%04X:%04X.%u", f.VendorId, f.DeviceId, f.FunctionNo);
  *os << buf;
}

inline std::vector<Found> RecordedFunctions() {
  std::vector<Found> out;
  for (int i = 1; i <= PciDeviceCount; ++i)
    out.push_back({PciDeviceTable[i].VendorId, PciDeviceTable[i].DeviceId, PciDeviceTable[i].FunctionNo});
  return out;
}

// The configuration reads the program made of one function, as
// "W00" (word at 00h), "B0E", "D10".
inline std::vector<std::string> ReadsOf(uint8_t bus, uint8_t device, uint8_t function) {
  std::vector<std::string> out;
  const uint32_t bx = uint32_t{bus} << 8 | uint32_t(device * 8 + function);
  for (const SimPciCall& c : Machine.Pci.Calls) {
    const uint32_t ax = c.In.eax & 0xFFFF;
    if (ax < 0xB108 || ax > 0xB10A || (c.In.ebx & 0xFFFF) != bx) continue;
    char buf[8];
    std::snprintf(buf, sizeof buf, "%c%02X", "BWD"[ax - 0xB108], c.In.edi & 0xFFFF);
    out.push_back(buf);
  }
  return out;
}
