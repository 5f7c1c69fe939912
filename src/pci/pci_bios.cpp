#include "pci/pci_bios.h"

#include "platform/bios.h"

PciBiosInfoRecord PciBiosInfo;

namespace {

// AX on entry of each PCI BIOS function used.
constexpr uint16_t InstallationCheck = 0xB101;
constexpr uint16_t ReadConfigByte = 0xB108;
constexpr uint16_t ReadConfigWord = 0xB109;
constexpr uint16_t ReadConfigDword = 0xB10A;

uint8_t Low8(uint32_t r) { return static_cast<uint8_t>(r); }
uint8_t High8(uint32_t r) { return static_cast<uint8_t>(r >> 8); }

// One configuration read: BH bus, BL DevFn, DI register number; the status
// comes back in AH, the value in ECX (of which the caller keeps its width).
PciStatus ReadConfig(uint16_t function, uint8_t bus, DevFn devFn, uint8_t reg, uint32_t& ecx) {
  BiosRegisters regs;
  regs.eax = function;
  regs.ebx = static_cast<uint32_t>(bus) << 8 | devFn;
  regs.edi = reg;
  BiosPciCall(regs);
  ecx = regs.ecx;
  return High8(regs.eax);
}

}  // namespace

bool PciBiosPresent() {
  BiosRegisters regs;
  regs.eax = InstallationCheck;
  BiosPciCall(regs);
  if (High8(regs.eax) != PciSuccessful) return false;
  PciBiosInfo.MajorVersion = High8(regs.ebx);
  PciBiosInfo.MinorVersion = Low8(regs.ebx);
  PciBiosInfo.EntryPoint = regs.edi;
  PciBiosInfo.LastBus = Low8(regs.ecx);
  PciBiosInfo.Mechanism = Low8(regs.eax);
  return true;
}

PciStatus PciReadConfigByte(uint8_t bus, DevFn devFn, uint8_t reg, uint8_t& value) {
  uint32_t ecx;
  PciStatus status = ReadConfig(ReadConfigByte, bus, devFn, reg, ecx);
  value = static_cast<uint8_t>(ecx);
  return status;
}

PciStatus PciReadConfigWord(uint8_t bus, DevFn devFn, uint8_t reg, uint16_t& value) {
  uint32_t ecx;
  PciStatus status = ReadConfig(ReadConfigWord, bus, devFn, reg, ecx);
  value = static_cast<uint16_t>(ecx);
  return status;
}

PciStatus PciReadConfigDword(uint8_t bus, DevFn devFn, uint8_t reg, uint32_t& value) {
  uint32_t ecx;
  PciStatus status = ReadConfig(ReadConfigDword, bus, devFn, reg, ecx);
  value = ecx;
  return status;
}
