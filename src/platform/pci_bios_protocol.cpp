/*
 * Translates between BIOS registers and a PciConfigSource: PciBiosAnswer picks the handler by AL,
 * and each handler changes only the register parts that carry its answer.
 */
#include "platform/pci_bios_protocol.h"

namespace {

constexpr int ConfigSpaceBytes = 256;

void AnswerInstallationCheck(PciConfigSource& source, BiosRegisters& regs) {
  uint8_t status = pcibios::Successful;
  PciBiosIdentity id;
  if (!source.InstallationCheck(status, id)) return;
  SetRegHigh8(regs.eax, status);
  // On a failure status AH is the only part changed.
  if (status != pcibios::Successful) return;
  // Only AL is replaced, since AH already holds the status.
  regs.eax = (regs.eax & 0xFFFFFF00) | id.Mechanism;
  regs.ebx = (regs.ebx & 0xFFFF0000) | uint32_t{id.MajorVersion} << 8 | id.MinorVersion;
  regs.ecx = (regs.ecx & 0xFFFFFF00) | id.LastBus;
  regs.edx = id.Signature;
  regs.edi = id.EntryPoint;
}

// BH bus, BL DevFn, DI register; the value comes back in the low width bytes
// of ECX, the rest of ECX kept.
void AnswerRead(PciConfigSource& source, int width, BiosRegisters& regs) {
  const uint16_t reg = static_cast<uint16_t>(regs.edi);
  // Checked on the 16-bit number, before the cast to a byte: 100h is aligned but would otherwise
  // wrap to register 0.
  if (reg % width != 0 || reg + width > ConfigSpaceBytes) {
    SetRegHigh8(regs.eax, pcibios::BadRegisterNumber);
    return;
  }
  uint32_t value = 0;
  const uint8_t status =
      source.ReadConfig(RegHigh8(regs.ebx), RegLow8(regs.ebx), static_cast<uint8_t>(reg), width, value, regs.ecx);
  if (status == pcibios::Successful) {
    // Width 4 is a case of its own because shifting a 32-bit value by 32 is undefined; width 2
    // gives FFFFh.
    const uint32_t mask = width == 4 ? 0xFFFFFFFF : (uint32_t{1} << (8 * width)) - 1;
    regs.ecx = (regs.ecx & ~mask) | (value & mask);
  }
  SetRegHigh8(regs.eax, status);
}

}  // namespace

void PciBiosAnswer(PciConfigSource& source, BiosRegisters& regs) {
  if (RegHigh8(regs.eax) != pcibios::FunctionGroup) return;
  switch (RegLow8(regs.eax)) {
    case pcibios::InstallationCheck: AnswerInstallationCheck(source, regs); break;
    case pcibios::ReadConfigByte: AnswerRead(source, 1, regs); break;
    case pcibios::ReadConfigWord: AnswerRead(source, 2, regs); break;
    case pcibios::ReadConfigDword: AnswerRead(source, 4, regs); break;
    default: SetRegHigh8(regs.eax, pcibios::FunctionNotSupported); break;
  }
}
