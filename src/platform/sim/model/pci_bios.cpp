// The simulated PCI BIOS: INT 1Ah functions B101h, B108h, B109h, B10Ah with
// the register use of the real-mode PCI BIOS interface; and the BAR sizes
// and bound drivers the machine says the platform knows.
#include <cstring>
#include <stdexcept>

#include "platform/bios.h"
#include "platform/pci_bar_sizes.h"
#include "platform/pci_bios_protocol.h"
#include "platform/pci_drivers.h"
#include "platform/sim/model/sim_machine.h"

namespace {

// Serves PciBiosAnswer's reads from the functions the machine describes. It keeps a reference, so
// the SimPci must outlive it; BiosPciCall makes a new one for each call it answers this way.
class SimConfigSource : public PciConfigSource {
 public:
  explicit SimConfigSource(const SimPci& pci) : pci_(pci) {}

  bool InstallationCheck(uint8_t& status, PciBiosIdentity& identity) override {
    status = pci_.Bios.Status;
    identity = pci_.Bios;
    return true;
  }

  // devFn holds the device in its upper five bits and the function in the lower three: 23h is
  // device 4, function 3.
  uint8_t ReadConfig(uint8_t bus, uint8_t devFn, uint8_t reg, int width, uint32_t& value, uint32_t& ecx) override {
    auto it =
        pci_.Functions.find(SimPciAddress{bus, static_cast<uint8_t>(devFn >> 3), static_cast<uint8_t>(devFn & 7)});
    if (it == pci_.Functions.end()) {
      // Nobody answers: the bus reads all ones, and the BIOS reports success.
      value = 0xFFFFFFFF;
      return pcibios::Successful;
    }
    const SimPciFunction& f = it->second;
    const SimPciReadFailure* failure = nullptr;
    if (f.AllReadsFail) failure = &*f.AllReadsFail;
    // A failure set for this register overrides the one for all reads. The lookup goes by the
    // first register of the read, so one set at 10h does not strike a byte read at 11h.
    if (auto fr = f.FailedReads.find(reg); fr != f.FailedReads.end()) failure = &fr->second;
    if (failure) {
      // Without a value of its own the failure leaves ecx as the caller passed it.
      if (failure->Ecx) ecx = *failure->Ecx;
      return failure->Status;
    }
    value = 0;
    // The lowest register holds the low byte: 86h, 80h read with width 2 give 8086h.
    for (int i = width - 1; i >= 0; --i) value = value << 8 | f.Config[reg + i];
    return pcibios::Successful;
  }

 private:
  const SimPci& pci_;
};

}  // namespace

void BiosPciCall(BiosRegisters& regs) {
  SimPci& pci = Machine.Pci;
  // A limit of 0 means none. With a limit of 3 the fourth call throws, unanswered and unrecorded.
  if (pci.CallLimit != 0 && pci.Calls.size() >= pci.CallLimit)
    throw std::runtime_error("simulated PCI BIOS: more calls than the test allows");
  SimPciCall call;
  call.In = regs;
  // Answer goes first, even when no BIOS is present. With neither, the registers come back
  // unchanged, and the call is still recorded.
  if (pci.Answer) {
    pci.Answer(regs);
  } else if (pci.Bios.Present) {
    SimConfigSource source(pci);
    PciBiosAnswer(source, regs);
  }
  call.Out = regs;
  pci.Calls.push_back(call);
}

bool PciBarSizes(uint8_t bus, uint8_t devFn, uint32_t (&sizes)[PciBarCount]) {
  for (uint32_t& size : sizes) size = 0;
  // AnswerBarSizes, when set, decides alone and starts from zeroed sizes.
  if (Machine.Pci.AnswerBarSizes) return Machine.Pci.AnswerBarSizes(bus, devFn, sizes);
  auto it =
      Machine.Pci.Functions.find(SimPciAddress{bus, static_cast<uint8_t>(devFn >> 3), static_cast<uint8_t>(devFn & 7)});
  if (it == Machine.Pci.Functions.end() || !it->second.BarSizes) return false;
  for (int i = 0; i < PciBarCount; ++i) sizes[i] = (*it->second.BarSizes)[i];
  return true;
}

bool PciDriverName(uint8_t bus, uint8_t devFn, char (&name)[PciDriverNameLength + 1]) {
  // strncpy adds no terminator to a name of PciDriverNameLength characters or more; the last byte,
  // zeroed here, ends it.
  std::memset(name, 0, sizeof name);
  auto it =
      Machine.Pci.Functions.find(SimPciAddress{bus, static_cast<uint8_t>(devFn >> 3), static_cast<uint8_t>(devFn & 7)});
  if (it == Machine.Pci.Functions.end() || it->second.Driver.empty()) return false;
  std::strncpy(name, it->second.Driver.c_str(), PciDriverNameLength);
  return true;
}
