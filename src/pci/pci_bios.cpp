/*
 * Loads the registers for each PCI BIOS request, passes them to BiosPciCall and unpacks the
 * answer. The three configuration reads share ReadConfig and differ only in function number and in
 * how much of ECX they keep. The presence check fills PciBiosInfo, whose LastBus bounds the bus
 * scan, so it must succeed before a scan.
 */
#include "pci/pci_bios.h"

#include "platform/bios.h"

PciBiosInfoRecord PciBiosInfo;

namespace {

// One configuration read: BH bus, BL DevFn, DI register number; the status
// comes back in AH, the value in ECX (of which the caller keeps its width).
PciStatus ReadConfig(uint16_t function, uint8_t bus, DevFn devFn, uint8_t reg, uint32_t& ecx) {
  BiosRegisters regs;
  regs.eax = function;
  // Bus 2, device 3, function 1 has DevFn 19h, so EBX becomes 0219h.
  regs.ebx = static_cast<uint32_t>(bus) << 8 | devFn;
  regs.edi = reg;
  BiosPciCall(regs);
  ecx = regs.ecx;
  // AH is bits 8 to 15: EAX 8700h yields status 87h, a bad register number.
  return RegHigh8(regs.eax);
}

}  // namespace

bool PciBiosPresent() {
  BiosRegisters regs;
  regs.eax = pcibios::Ax(pcibios::InstallationCheck);
  BiosPciCall(regs);
  if (RegHigh8(regs.eax) != PciSuccessful) return false;
  PciBiosInfo.MajorVersion = RegHigh8(regs.ebx);
  PciBiosInfo.MinorVersion = RegLow8(regs.ebx);
  PciBiosInfo.EntryPoint = regs.edi;
  PciBiosInfo.LastBus = RegLow8(regs.ecx);
  PciBiosInfo.Mechanism = RegLow8(regs.eax);
  return true;
}

PciStatus PciReadConfigByte(uint8_t bus, DevFn devFn, uint8_t reg, uint8_t& value) {
  uint32_t ecx;
  PciStatus status = ReadConfig(pcibios::Ax(pcibios::ReadConfigByte), bus, devFn, reg, ecx);
  value = static_cast<uint8_t>(ecx);
  return status;
}

PciStatus PciReadConfigWord(uint8_t bus, DevFn devFn, uint8_t reg, uint16_t& value) {
  uint32_t ecx;
  PciStatus status = ReadConfig(pcibios::Ax(pcibios::ReadConfigWord), bus, devFn, reg, ecx);
  value = static_cast<uint16_t>(ecx);
  return status;
}

PciStatus PciReadConfigDword(uint8_t bus, DevFn devFn, uint8_t reg, uint32_t& value) {
  uint32_t ecx;
  PciStatus status = ReadConfig(pcibios::Ax(pcibios::ReadConfigDword), bus, devFn, reg, ecx);
  value = ecx;
  return status;
}
