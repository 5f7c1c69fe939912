#pragma once
// Simulated PCI configuration space and PCI BIOS (INT 1Ah, AH = B1h).
#include <array>
#include <compare>
#include <cstdint>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "ata/pci_channel_rule.h"
#include "pci/pci_constants.h"
#include "platform/bios.h"
#include "platform/pci_bios_protocol.h"

// A configuration read that the BIOS refuses: AH comes back as Status, and
// ECX as Ecx (unchanged when Ecx is empty).
struct SimPciReadFailure {
  uint8_t Status = 0x87;
  std::optional<uint32_t> Ecx;
};

// The addresses each BAR decodes unless a test says otherwise: the PCI IDE
// native-mode layout, an 8-byte command block and a 4-byte control block
// for each channel, and 16 bytes for BAR4 and BAR5 (a bus-master block).
constexpr std::array<uint32_t, PciBarCount> SimDefaultBarSizes = {8, 4, 8, 4, 16, 16};

// One function's 256 bytes of configuration space, little-endian.
struct SimPciFunction {
  std::array<uint8_t, 256> Config{};
  // What the platform tells of the BARs' sizes (what sizing them on the bus
  // would find); absent: it cannot tell.
  std::optional<std::array<uint32_t, PciBarCount>> BarSizes = SimDefaultBarSizes;
  // The kernel driver bound to the function ("ahci"); empty: none.
  std::string Driver;
  // Injected failures: every read of the function, or reads at one register
  // number (the DI of the call).
  std::optional<SimPciReadFailure> AllReadsFail;
  std::map<uint8_t, SimPciReadFailure> FailedReads;

  void SetByte(uint8_t reg, uint8_t v) { Config[reg] = v; }
  void SetWord(uint8_t reg, uint16_t v) {
    for (int i = 0; i < 2; ++i) Config[(reg + i) & 0xFF] = static_cast<uint8_t>(v >> (8 * i));
  }
  void SetDword(uint8_t reg, uint32_t v) {
    for (int i = 0; i < 4; ++i) Config[(reg + i) & 0xFF] = static_cast<uint8_t>(v >> (8 * i));
  }
  uint32_t Dword(uint8_t reg) const {
    uint32_t v = 0;
    for (int i = 0; i < 4; ++i) v |= uint32_t{Config[(reg + i) & 0xFF]} << (8 * i);
    return v;
  }
  // The usual type-0 header fields.
  SimPciFunction& Identity(uint16_t vendorId, uint16_t deviceId) {
    SetWord(pcireg::VendorId, vendorId);
    SetWord(pcireg::DeviceId, deviceId);
    return *this;
  }
  SimPciFunction& Class(uint8_t classCode, uint8_t subClass, uint8_t progIf = 0) {
    SetByte(pcireg::ClassCode, classCode);
    SetByte(pcireg::SubClass, subClass);
    SetByte(pcireg::ProgIf, progIf);
    return *this;
  }
  SimPciFunction& HeaderType(uint8_t v) {
    SetByte(pcireg::HeaderType, v);
    return *this;
  }
  SimPciFunction& Bar(int index, uint32_t v) {
    SetDword(PciBarRegister(index), v);
    return *this;
  }
  uint32_t BarValue(int index) const { return Dword(PciBarRegister(index)); }
  SimPciFunction& BarSize(int index, uint32_t size) {
    if (!BarSizes) BarSizes = SimDefaultBarSizes;
    (*BarSizes)[index] = size;
    return *this;
  }
  SimPciFunction& Irq(uint8_t v) {
    SetByte(pcireg::IrqLine, v);
    return *this;
  }
};

struct SimPciAddress {
  uint8_t Bus = 0;
  uint8_t Device = 0;    // 0-31
  uint8_t Function = 0;  // 0-7
  auto operator<=>(const SimPciAddress&) const = default;
};

// What the installation check (B101h) answers: the identity registers,
// with a protected-mode entry point in the BIOS area.
struct SimPciBios : PciBiosIdentity {
  SimPciBios() { EntryPoint = 0x000FD000; }
  bool Present = false;   // false: every B1xxh call hands the registers back unchanged
  uint8_t Status = 0x00;  // AH of the installation check; non-zero: no PCI BIOS
};

// One INT 1Ah call: the registers going in and coming out.
struct SimPciCall {
  BiosRegisters In;
  BiosRegisters Out;
};

struct SimPci {
  SimPciBios Bios;
  std::map<SimPciAddress, SimPciFunction> Functions;  // absent ones read all ones
  std::vector<SimPciCall> Calls;                      // every call, in order
  // A safety net for scans that never end: past this many calls, the call
  // throws std::runtime_error. 0: no limit.
  uint64_t CallLimit = 0;
  // When set, answers every call in place of the simulated BIOS (the calls
  // are still logged): a test runs the program over another PCI BIOS.
  std::function<void(BiosRegisters&)> Answer;
  // When set, tells the BAR sizes in place of the functions' BarSizes.
  std::function<bool(uint8_t bus, uint8_t devFn, uint32_t (&sizes)[PciBarCount])> AnswerBarSizes;

  // The function at bus/device/function, created with all-zero space.
  SimPciFunction& At(uint8_t bus, uint8_t device, uint8_t function) {
    return Functions[SimPciAddress{bus, device, function}];
  }
};

// Each channel of a PCI mass-storage function whose command block BAR is an
// I/O BAR, whatever its sizes or subclass: visit(address, channel,
// commandBar, controlBar), in the order of the functions and their channels.
template <class Visit>
void SimForEachPciIoChannel(const SimPci& pci, Visit&& visit) {
  for (const auto& [at, f] : pci.Functions) {
    if (f.Config[pcireg::ClassCode] != PciClassMassStorage) continue;
    for (const PciChannelBars& channel : PciChannels) {
      const uint32_t commandBar = f.BarValue(channel.Command);
      if ((commandBar & PciBarIoSpace) == 0) continue;
      visit(at, channel, commandBar, f.BarValue(channel.Control));
    }
  }
}
