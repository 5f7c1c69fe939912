// The simulated PCI BIOS: INT 1Ah functions B101h, B108h, B109h, B10Ah with
// the register use of the real-mode PCI BIOS interface.
#include <stdexcept>

#include "platform/bios.h"
#include "platform/sim/core/sim_machine.h"

namespace {

constexpr uint8_t PciFunctionGroup = 0xB1;
constexpr uint8_t InstallationCheck = 0x01;
constexpr uint8_t ReadConfigByte = 0x08;
constexpr uint8_t ReadConfigWord = 0x09;
constexpr uint8_t ReadConfigDword = 0x0A;

constexpr uint8_t Successful = 0x00;
constexpr uint8_t FunctionNotSupported = 0x81;
constexpr uint8_t BadRegisterNumber = 0x87;

// Replaces bits 8 to 15 only; AL and the upper half of EAX stay as they were.
void SetAh(BiosRegisters& regs, uint8_t ah) { regs.eax = (regs.eax & 0xFFFF00FF) | (uint32_t{ah} << 8); }

// The low width bytes of ECX become value; the rest of ECX stays.
void SetValue(BiosRegisters& regs, int width, uint32_t value) {
  // Shifting a 32-bit value by 32 is undefined in C++, so width 4 has its own mask. Width 1 gives
  // FFh and width 2 gives FFFFh.
  const uint32_t mask = width == 4 ? 0xFFFFFFFF : (uint32_t{1} << (8 * width)) - 1;
  regs.ecx = (regs.ecx & ~mask) | (value & mask);
}

void AnswerInstallationCheck(const SimPciBios& bios, BiosRegisters& regs) {
  SetAh(regs, bios.Status);
  // With any other status the caller sees only AH changed.
  if (bios.Status != Successful) return;
  regs.eax = (regs.eax & 0xFFFFFF00) | bios.Mechanism;
  // A major version of 02h and a minor of 10h give BX 0210h.
  regs.ebx = (regs.ebx & 0xFFFF0000) | uint32_t{bios.MajorVersion} << 8 | bios.MinorVersion;
  regs.ecx = (regs.ecx & 0xFFFFFF00) | bios.LastBus;
  regs.edx = bios.Signature;
  regs.edi = bios.EntryPoint;
}

void AnswerRead(const SimPci& pci, int width, BiosRegisters& regs) {
  // BH is the bus, BL is device * 8 + function: BX 00FAh is bus 0, device 31, function 2.
  const uint8_t bus = static_cast<uint8_t>(regs.ebx >> 8);
  const uint8_t devFn = static_cast<uint8_t>(regs.ebx);
  const uint16_t reg = static_cast<uint16_t>(regs.edi);
  // Register numbers are aligned to the access width and inside the
  // 256 bytes of configuration space.
  if (reg % width != 0 || reg + width > 256) {
    SetAh(regs, BadRegisterNumber);
    return;
  }
  auto it = pci.Functions.find(SimPciAddress{bus, static_cast<uint8_t>(devFn >> 3),
                                             static_cast<uint8_t>(devFn & 7)});
  if (it == pci.Functions.end()) {
    // Nobody answers: the bus reads all ones, and the BIOS reports success.
    SetValue(regs, width, 0xFFFFFFFF);
    SetAh(regs, Successful);
    return;
  }
  const SimPciFunction& f = it->second;
  const SimPciReadFailure* failure = nullptr;
  if (f.AllReadsFail) failure = &*f.AllReadsFail;
  // A failure set for this register overrides the one for all reads. It is keyed by the starting
  // register: one at 0 strikes a dword read at 0, but not a byte read at 1.
  if (auto fr = f.FailedReads.find(static_cast<uint8_t>(reg)); fr != f.FailedReads.end())
    failure = &fr->second;
  if (failure) {
    // Without an Ecx of its own, the failure leaves the caller's ECX alone.
    if (failure->Ecx) regs.ecx = *failure->Ecx;
    SetAh(regs, failure->Status);
    return;
  }
  uint32_t value = 0;
  // Configuration space is little-endian, so the highest byte goes in first: bytes 86h, 80h become
  // 8086h.
  for (int i = width - 1; i >= 0; --i) value = value << 8 | f.Config[reg + i];
  SetValue(regs, width, value);
  SetAh(regs, Successful);
}

}  // namespace

void BiosPciCall(BiosRegisters& regs) {
  SimPci& pci = Machine.Pci;
  // A limit of 0 sets no bound. With a limit of 3 the fourth call throws, before it is logged,
  // which ends a program that would loop for ever.
  if (pci.CallLimit != 0 && pci.Calls.size() >= pci.CallLimit)
    throw std::runtime_error("simulated PCI BIOS: more calls than the test allows");
  SimPciCall call;
  // Copied now, because the answer overwrites regs in place.
  call.In = regs;
  const uint8_t ah = static_cast<uint8_t>(regs.eax >> 8);
  const uint8_t al = static_cast<uint8_t>(regs.eax);
  // A test's own Answer replaces the whole BIOS, even when none is present.
  if (pci.Answer) {
    pci.Answer(regs);
  } else if (pci.Bios.Present && ah == PciFunctionGroup) {
    switch (al) {
      case InstallationCheck: AnswerInstallationCheck(pci.Bios, regs); break;
      case ReadConfigByte: AnswerRead(pci, 1, regs); break;
      case ReadConfigWord: AnswerRead(pci, 2, regs); break;
      case ReadConfigDword: AnswerRead(pci, 4, regs); break;
      default: SetAh(regs, FunctionNotSupported); break;
    }
  }
  // With no BIOS, or another group in AH, regs come back unchanged and the call is still logged.
  call.Out = regs;
  pci.Calls.push_back(call);
}
