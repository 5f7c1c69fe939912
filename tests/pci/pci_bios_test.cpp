/*
 * Runs the PCI BIOS calls against a simulated BIOS and checks both sides of each one: the
 * registers that went in, taken from the machine's call log, and the status and values that came
 * back. Outputs are filled with marker values before a call, so a value that was never stored can
 * be told from one that was. The installation check answers through the global PciBiosInfo, the
 * configuration reads through reference parameters.
 */
#include <gtest/gtest.h>

#include <functional>

#include "support/pci_machine.h"

namespace {

// Differs in every field from what the two successful cases expect, so a leftover marker cannot
// pass for a stored value.
constexpr PciBiosInfoRecord Untouched{0x5A, 0xA5, 0xDEADBEEF, 0x77, 0x66};

void ExpectInfo(const PciBiosInfoRecord& want) {
  EXPECT_EQ(PciBiosInfo.MajorVersion, want.MajorVersion);
  EXPECT_EQ(PciBiosInfo.MinorVersion, want.MinorVersion);
  EXPECT_EQ(PciBiosInfo.EntryPoint, want.EntryPoint);
  EXPECT_EQ(PciBiosInfo.Mechanism, want.Mechanism);
  EXPECT_EQ(PciBiosInfo.LastBus, want.LastBus);
}

TEST(PciBios, InstallationCheck) {
  struct Case {
    const char* Name;
    std::function<void(SimPciBios&)> Bios;
    bool Present;
    PciBiosInfoRecord Info;  // Untouched: nothing stored
  };
  const Case cases[] = {
      {"PCI BIOS 2.10 with its signature",
       [](SimPciBios& b) { b.LastBus = 0x02; },
       true,
       {0x02, 0x10, 0x000FD000, 0x01, 0x02}},
      {"AH 00h without the signature in EDX still counts",
       [](SimPciBios& b) {
         // Besides clearing the signature, this case changes all five reported fields from the
         // first case, so a constant result cannot satisfy both.
         b.Signature = 0;
         b.MajorVersion = 0x03;
         b.MinorVersion = 0x00;
         b.Mechanism = 0x11;
         b.EntryPoint = 0x12345678;
         b.LastBus = 0xFF;
       },
       true,
       {0x03, 0x00, 0x12345678, 0x11, 0xFF}},
      {"non-zero status stores nothing", [](SimPciBios& b) { b.Status = 0x86; }, false, Untouched},
      {"a BIOS that ignores B1h hands AH back unchanged", [](SimPciBios& b) { b.Present = false; }, false, Untouched},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.Name);
    FreshPciMachine();
    c.Bios(Machine.Pci.Bios);
    // The record is global and still holds the previous case's result, so it is refilled before
    // each call.
    PciBiosInfo = Untouched;
    EXPECT_EQ(PciBiosPresent(), c.Present);
    ExpectInfo(c.Info);
    ASSERT_EQ(Machine.Pci.Calls.size(), 1u);
    EXPECT_EQ(Machine.Pci.Calls[0].In.eax & 0xFFFF, 0xB101u);
  }
}

// One read of each width: the register use going in, the value and the
// status coming back. The simulated BIOS leaves AL and the unused part of
// ECX as they were, so a status taken from more than AH, or a value wider
// than the call returns, shows.
TEST(PciBios, ConfigurationReads) {
  // The order matters: the enumerator is added to B108h below to give the expected function
  // number, so Byte is B108h, Word B109h and Dword B10Ah.
  enum ReadWidth { Byte, Word, Dword };
  struct Case {
    const char* Name;
    ReadWidth Width;
    uint8_t Bus, Device, Function, Reg;
    PciStatus Status;
    uint32_t Value;
  };
  const Case cases[] = {
      {"byte", Byte, 3, 5, 2, 0x0E, 0x00, 0x80},
      {"word", Word, 3, 5, 2, 0x02, 0x00, 0x7010},
      {"dword", Dword, 3, 5, 2, 0x10, 0x00, 0x0000C001},
      {"byte of an absent function", Byte, 0, 1, 0, 0x00, 0x00, 0xFF},
      {"word of an absent function", Word, 0, 1, 0, 0x00, 0x00, 0xFFFF},
      {"dword of an absent function", Dword, 0, 1, 0, 0x00, 0x00, 0xFFFFFFFF},
      // A failed read still stores what the BIOS left in the value register.
      {"failed byte", Byte, 3, 5, 2, 0x3C, 0x87, 0x44},
      {"failed word", Word, 3, 5, 2, 0x3C, 0x87, 0x3344},
      {"failed dword", Dword, 3, 5, 2, 0x3C, 0x87, 0x11223344},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.Name);
    FreshPciMachine();
    SimPciFunction& f = AddFunction(3, 5, 2, 0x8086, 0x7010, 0x80).Bar(0, 0xC001);
    // The failure value is cut to the width of the read: 11223344h comes back as 44h for a byte
    // and 3344h for a word.
    f.FailedReads[0x3C] = SimPciReadFailure{0x87, 0x11223344};
    const DevFn devFn = MakeDevFn(c.Device, c.Function);
    PciStatus status = 0xEE;
    uint32_t value = 0;
    if (c.Width == Byte) {
      uint8_t v = 0xA5;
      status = PciReadConfigByte(c.Bus, devFn, c.Reg, v);
      value = v;
    } else if (c.Width == Word) {
      uint16_t v = 0xA5A5;
      status = PciReadConfigWord(c.Bus, devFn, c.Reg, v);
      value = v;
    } else {
      uint32_t v = 0xA5A5A5A5;
      status = PciReadConfigDword(c.Bus, devFn, c.Reg, v);
      value = v;
    }
    EXPECT_EQ(status, c.Status);
    EXPECT_EQ(value, c.Value);
    ASSERT_EQ(Machine.Pci.Calls.size(), 1u);
    const BiosRegisters& in = Machine.Pci.Calls[0].In;
    EXPECT_EQ(in.eax & 0xFFFF, 0xB108u + c.Width);
    // BH carries the bus and BL the packed device and function: bus 3, device 5, function 2 gives
    // 032Ah.
    EXPECT_EQ(in.ebx & 0xFFFF, uint32_t{c.Bus} << 8 | devFn);
    EXPECT_EQ(in.edi & 0xFFFF, c.Reg);
  }
}

}  // namespace
