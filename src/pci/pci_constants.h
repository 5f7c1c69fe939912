#pragma once
// The PCI configuration space as this program reads it (and the simulated
// PC holds it): register offsets and the bits that matter. No calls here.
#include <cstdint>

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

// Class codes: base class 01h and the mass-storage subclasses of interest.
constexpr uint8_t PciClassMassStorage = 0x01;
constexpr uint8_t PciSubClassScsi = 0x00;
constexpr uint8_t PciSubClassIde = 0x01;
constexpr uint8_t PciSubClassRaid = 0x04;
constexpr uint8_t PciSubClassAta = 0x05;
constexpr uint8_t PciSubClassSata = 0x06;  // programming interface 01h: AHCI
constexpr uint8_t PciSubClassSas = 0x07;
constexpr uint8_t PciSubClassNvm = 0x08;  // programming interface 02h: NVMe
constexpr uint8_t PciSubClassOtherMassStorage = 0x80;
// An IDE function's programming interface: bit 0 (2) set, its primary
// (secondary) channel is in native mode, its blocks where BAR0/BAR1
// (BAR2/BAR3) put them; clear, on the legacy ports.
constexpr uint8_t PciIdePrimaryNative = 0x01;
constexpr uint8_t PciIdeSecondaryNative = 0x04;

constexpr uint8_t PciHeaderMultiFunction = 0x80;  // header type bit 7
constexpr uint32_t PciBarIoSpace = 0x00000001;    // BAR bit 0: I/O space
// A memory BAR's bits 2:1 give its type; 10b is a 64-bit BAR, whose upper
// 32 bits fill the next BAR.
constexpr uint32_t PciBarMemoryType = 0x00000006;
constexpr uint32_t PciBarMemory64 = 0x00000004;
constexpr bool PciBarIsMemory64(uint32_t bar) {
  return (bar & PciBarIoSpace) == 0 && (bar & PciBarMemoryType) == PciBarMemory64;
}
constexpr uint16_t PciNoVendor = 0xFFFF;  // vendor ID of an empty function
constexpr int PciBarCount = 6;
// The register of BAR index (0-5).
constexpr uint8_t PciBarRegister(int index) { return static_cast<uint8_t>(pcireg::Bar0 + 4 * index); }
