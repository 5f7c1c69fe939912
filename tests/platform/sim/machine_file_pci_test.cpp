/*
 * Builds simulated PCI machines from JSON text and checks what the PCI calls then report, or the
 * exact message when the text is refused. LoadPciSections takes the parsed "pci_bios" and "pci"
 * sections and fills a machine that is global. Each load therefore follows a FreshPciMachine, or
 * functions listed by an earlier case would still answer. Reads, BAR sizes and the bus scan then
 * go through the PCI functions, not through the JSON.
 */
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include "platform/pci_bar_sizes.h"
#include "platform/sim/machine_file/machine_file_pci.h"
#include "support/pci_machine.h"

namespace {

using nlohmann::json;

// PinnedPciSections holds the sections without the braces around them; these make it one JSON
// object that can be parsed.
const std::string PinnedExample = "{" + PinnedPciSections + "\n}";

TEST(MachineFilePci, PinnedExampleScans) {
  FreshPciMachine();
  std::string error;
  ASSERT_TRUE(LoadPciSections(json::parse(PinnedExample), error)) << error;
  ASSERT_TRUE(PciBiosPresent());
  // Starts at 0, so the 12h below shows that the read stored a value.
  uint8_t byte40 = 0;
  EXPECT_EQ(PciReadConfigByte(0, MakeDevFn(4, 0), 0x40, byte40), 0);
  EXPECT_EQ(byte40, 0x12);
  // The device count and table are filled by the scan, so it must run after the load and before
  // they are looked at.
  PciScanBus();
  ASSERT_EQ(PciDeviceCount, 1);
  // The first device found stands at index 1 of the table, not at 0.
  ExpectPciDevice(PciDeviceTable[1],
                  {0x1095,
                   0x3112,
                   0x01,
                   0x04,
                   0x00,
                   11,
                   0x00,
                   0,
                   {0xC001, 0xC101, 0xC201, 0xC301, 0, 0},
                   {8, 4, 8, 4, 0, 0},
                   0,
                   4});
}

// "bar_sizes" sets the sizes from BAR0 on; the BARs it does not list keep
// 8, 4, 8, 4, 16, 16.
TEST(MachineFilePci, BarSizes) {
  FreshPciMachine();
  std::string error;
  // Device 1 lists two sizes, one as an integer and one as a hexadecimal string, 4000h = 16384;
  // device 2 lists none and shows the defaults alone.
  ASSERT_TRUE(LoadPciSections(json::parse(R"({ "pci_bios": {}, "pci": [
      { "device": 1, "vendor_id": "1000h", "device_id": "0079h", "class": 1, "subclass": 4,
        "bars": ["D001h"], "bar_sizes": [256, "4000h"] },
      { "device": 2, "vendor_id": "1095h", "device_id": "3112h", "class": 1, "subclass": 4 } ] })"),
                              error))
      << error;
  uint32_t sizes[PciBarCount];
  // ASSERT rather than EXPECT, as sizes is not initialised and would be compared unset if the call
  // failed.
  ASSERT_TRUE(PciBarSizes(0, MakeDevFn(1, 0), sizes));
  EXPECT_EQ(std::vector<uint32_t>(std::begin(sizes), std::end(sizes)),
            (std::vector<uint32_t>{256, 0x4000, 8, 4, 16, 16}));
  ASSERT_TRUE(PciBarSizes(0, MakeDevFn(2, 0), sizes));
  EXPECT_EQ(std::vector<uint32_t>(std::begin(sizes), std::end(sizes)), (std::vector<uint32_t>{8, 4, 8, 4, 16, 16}));
  // No function is listed at device 3, so there are no sizes to give.
  EXPECT_FALSE(PciBarSizes(0, MakeDevFn(3, 0), sizes));
}

TEST(MachineFilePci, BiosAndFailures) {
  struct Case {
    const char* Name;
    const char* Machine;
    bool Present;
    // Checked even where no BIOS is present: with status 86h the given last_bus 3 must not show,
    // and 0 is expected.
    uint8_t LastBus;
  };
  const Case cases[] = {
      {"no pci_bios: no PCI BIOS", R"({ "pci": [] })", false, 0},
      {"empty pci_bios: last bus 0", R"({ "pci_bios": {} })", true, 0},
      {"last_bus as an integer", R"({ "pci_bios": { "last_bus": 255 } })", true, 0xFF},
      {"a failing installation check", R"({ "pci_bios": { "last_bus": 3, "status": "86h" } })", false, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.Name);
    FreshPciMachine();
    std::string error;
    // A missing BIOS or a failing status is a machine to simulate, not a mistake in the file, so
    // the load itself succeeds in all four cases.
    ASSERT_TRUE(LoadPciSections(json::parse(c.Machine), error)) << error;
    EXPECT_EQ(PciBiosPresent(), c.Present);
    EXPECT_EQ(PciBiosInfo.LastBus, c.LastBus);
  }

  // A failure for every read of a function, and one for a single register.
  FreshPciMachine();
  std::string error;
  // Given as a string, "fail" holds for the whole function; given as an object, its keys are
  // register offsets and the other registers still read normally.
  ASSERT_TRUE(LoadPciSections(json::parse(R"({ "pci_bios": {}, "pci": [
      { "device": 1, "vendor_id": "8086h", "device_id": "1237h", "fail": "87h" },
      { "device": 2, "vendor_id": "8086h", "device_id": "7000h", "fail": { "02h": "86h" } } ] })"),
                              error))
      << error;
  uint16_t v;
  // Only the status is compared for a failing read; v is looked at after the successful one alone.
  EXPECT_EQ(PciReadConfigWord(0, MakeDevFn(1, 0), 0x00, v), 0x87);
  EXPECT_EQ(PciReadConfigWord(0, MakeDevFn(2, 0), 0x00, v), 0x00);
  EXPECT_EQ(v, 0x8086);
  // The same function that has just answered at 00h fails at 02h, so the failure is tied to the
  // register.
  EXPECT_EQ(PciReadConfigWord(0, MakeDevFn(2, 0), 0x02, v), 0x86);
}

TEST(MachineFilePci, Errors) {
  struct Case {
    // Each text is valid JSON, because json::parse would throw on bad syntax before
    // LoadPciSections sees it; the mistakes lie in keys, types and values.
    const char* Machine;
    // The text tells which check caught the value. "8086" lacks the h and is no number, even
    // though its digits would be valid. "100000000h" is 2^32, one more than 32 bits hold, and is
    // reported as no number too, while the integer -4 and the key "100h" (256) count as out of
    // range. In the last case the first function leaves out bus and function, which default to 0,
    // so the second one repeats its position.
    const char* Error;
  };
  const Case cases[] = {
      {R"({ "pci_bios": { "lastbus": 1 } })",
       "pci_bios.lastbus: unknown key; the keys allowed here are \"last_bus\", \"status\""},
      {R"({ "pci_bios": 0 })", "pci_bios: must be a JSON object ({ ... })"},
      {R"({ "pci_bios": { "last_bus": 256 } })",
       "pci_bios.last_bus: 256 (100h) is out of range; use a number from 0 to 255 (0h to FFh)"},
      {R"({ "pci": {} })", "pci: must be a JSON list of PCI functions ([ ... ])"},
      {R"({ "pci": [ { "device": 1, "vendor_id": 1, "device_id": 1, "bar_sizes": [8, 4, 8, 4, 16, 16, 0] } ] })",
       "pci[0].bar_sizes: must be a JSON list of at most 6 numbers, the size of BAR0 first"},
      {R"({ "pci": [ { "device": 1, "vendor_id": 1, "device_id": 1, "bar_sizes": [8, -4] } ] })",
       "pci[0].bar_sizes[1]: -4 is out of range; use a number from 0 to 4294967295 (0h to FFFFFFFFh)"},
      {R"({ "pci": [ { "device": 1, "vendor_id": "8086h", "device_id": 1, "irq": 11, "colour": 1 } ] })",
       "pci[0].colour: unknown key; the keys allowed here are \"bar_sizes\", \"bars\", \"bus\", \"class\", "
       "\"config\", \"device\", \"device_id\", \"driver\", \"fail\", \"function\", \"header_type\", \"irq\", "
       "\"prog_if\", \"subclass\", \"vendor_id\""},
      {R"({ "pci": [ { "device": 1, "vendor_id": 1, "device_id": 1, "driver": "Ahci" } ] })",
       "pci[0].driver: must be a driver's name: 1 to 31 lower-case letters, digits, '_' and '-', like \"ahci\""},
      {R"({ "pci": [ { "device": 1, "vendor_id": 1, "device_id": 1, "driver": "" } ] })",
       "pci[0].driver: must be a driver's name: 1 to 31 lower-case letters, digits, '_' and '-', like \"ahci\""},
      {R"({ "pci": [ { "device": 1, "device_id": 1 } ] })", "pci[0].vendor_id: is missing"},
      {R"({ "pci": [ { "device": 32, "vendor_id": 1, "device_id": 1 } ] })",
       "pci[0].device: 32 (20h) is out of range; use a number from 0 to 31 (0h to 1Fh)"},
      {R"({ "pci": [ { "device": 1, "function": -1, "vendor_id": 1, "device_id": 1 } ] })",
       "pci[0].function: -1 is out of range; use a number from 0 to 7 (0h to 7h)"},
      {R"({ "pci": [ { "device": 1, "vendor_id": "80G6h", "device_id": 1 } ] })",
       "pci[0].vendor_id: \"80G6h\" is not a number; write a JSON integer or hexadecimal "
       "digits with an h suffix, like \"1F0h\""},
      {R"({ "pci": [ { "device": 1, "vendor_id": "8086", "device_id": 1 } ] })",
       "pci[0].vendor_id: \"8086\" is not a number; write a JSON integer or hexadecimal "
       "digits with an h suffix, like \"1F0h\""},
      {R"({ "pci": [ { "device": 1, "vendor_id": 1.5, "device_id": 1 } ] })",
       "pci[0].vendor_id: must be a JSON integer or a hexadecimal string with an h suffix, "
       "like \"1F0h\""},
      {R"({ "pci": [ { "device": 1, "vendor_id": 1, "device_id": 1, "bars": [0, 0, 0, 0, 0, 0, 0] } ] })",
       "pci[0].bars: must be a JSON list of at most 6 numbers, BAR0 first"},
      {R"({ "pci": [ { "device": 1, "vendor_id": 1, "device_id": 1, "bars": ["100000000h"] } ] })",
       "pci[0].bars[0]: \"100000000h\" is not a number; write a JSON integer or hexadecimal "
       "digits with an h suffix, like \"1F0h\""},
      {R"({ "pci": [ { "device": 1, "vendor_id": 1, "device_id": 1, "config": { "100h": 0 } } ] })",
       "pci[0].config.100h: 256 (100h) is out of range; use a number from 0 to 255 (0h to FFh)"},
      {R"({ "pci": [ { "device": 1, "vendor_id": 1, "device_id": 1, "config": { "40h": 256 } } ] })",
       "pci[0].config.40h: 256 (100h) is out of range; use a number from 0 to 255 (0h to FFh)"},
      {R"({ "pci": [ { "device": 1, "vendor_id": 1, "device_id": 1, "fail": { "2": "87h" } } ] })",
       "pci[0].fail.2: \"2\" is not a number; write a JSON integer or hexadecimal digits with an "
       "h suffix, like \"1F0h\""},
      {R"({ "pci": [ { "device": 1, "vendor_id": 1, "device_id": 1 },
                     { "bus": 0, "device": 1, "function": 0, "vendor_id": 2, "device_id": 2 } ] })",
       "pci[1]: bus 0, device 1, function 0 is already listed; give each function once"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.Machine);
    FreshPciMachine();
    // Declared inside the loop, so a message left by one case cannot satisfy the next.
    std::string error;
    EXPECT_FALSE(LoadPciSections(json::parse(c.Machine), error));
    // The list of allowed keys is part of the text, so a new key in the loader changes the
    // expected messages above.
    EXPECT_EQ(error, c.Error);
  }
}

}  // namespace
