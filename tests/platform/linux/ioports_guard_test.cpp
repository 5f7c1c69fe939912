// The driver guard over sample /proc/ioports tables: which entries count as
// a driver's claim on a command block, and the PCI function it lies in.
#include "platform/linux/machine/ioports_guard.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <fstream>
#include <string>

namespace {

// A QEMU PC with the IDE function's BARs registered and no ATA driver.
constexpr const char* QemuNoDriver =
    "0000-0cf7 : PCI Bus 0000:00\n"
    "  0000-001f : dma1\n"
    "  0020-0021 : pic1\n"
    "  0040-0043 : timer0\n"
    "  0060-0060 : keyboard\n"
    "  0070-0077 : rtc0\n"
    "  0080-008f : dma page reg\n"
    "  00f0-00ff : fpu\n"
    "  0170-0177 : 0000:00:01.1\n"
    "  01f0-01f7 : 0000:00:01.1\n"
    "  0376-0376 : 0000:00:01.1\n"
    "  03c0-03df : vga+\n"
    "  03f6-03f6 : 0000:00:01.1\n"
    "  03f8-03ff : serial\n"
    "  0510-051b : QEMU0002:00\n"
    "  0600-063f : 0000:00:01.3\n"
    "    0600-0603 : ACPI PM1a_EVT_BLK\n"
    "0cf8-0cff : PCI conf1\n"
    "0d00-ffff : PCI Bus 0000:00\n"
    "  afe0-afe3 : ACPI GPE0_BLK\n"
    "  c000-c03f : 0000:00:03.0\n"
    "  c040-c04f : 0000:00:01.1\n";

// The same PC once ata_piix has bound the IDE function.
constexpr const char* QemuAtaPiix =
    "0000-0cf7 : PCI Bus 0000:00\n"
    "  0170-0177 : 0000:00:01.1\n"
    "    0170-0177 : ata_piix\n"
    "  01f0-01f7 : 0000:00:01.1\n"
    "    01f0-01f7 : ata_piix\n"
    "  0376-0376 : 0000:00:01.1\n"
    "    0376-0376 : ata_piix\n"
    "0d00-ffff : PCI Bus 0000:00\n"
    "  c040-c04f : 0000:00:01.1\n"
    "    c040-c04f : ata_piix\n";

// One table and the block of eight ports checked against it. Driver and Device are compared in
// every row, so an empty string is an expectation too: pata_legacy at the top level has to come
// back with no device, and a Free verdict with neither name.
struct GuardCase {
  const char* Name;
  std::string Table;
  // The first of the eight ports; the loop derives the last, so 1F0h stands for 1F0h-1F7h.
  uint32_t First;
  IoportsVerdict Verdict;
  // Of nested claims the outer one is expected: with parport0 inside parport_pc inside
  // 0000:00:05.0, the driver is parport_pc and the device the function around it.
  const char* Driver;
  const char* Device = "";
};

// What a name means depends on where it stands. A bus window, a bare function address or a
// platform name such as reserved leaves the block free, but an entry nested inside a function's
// range is expected to be a claim, even under the name reserved or the function's own address
// again. Indentation shows the nesting: after e1000 at four spaces, 0000:00:05.0 at two is back
// beside the other function, and so no claim.
TEST(IoportsGuard, EntriesThatClaimACommandBlock) {
  // One shared port is enough for a claim: 01f7 alone hits 1F0h-1F7h, as does 0100-01ff around it,
  // while 01e8-01ef ends one port below and 01f8-01ff starts one above. The control port 3F6h lies
  // outside the eight, so ata_piix there leaves the block free. A table whose addresses are all
  // 0000 is Untrusted rather than Free, because its ata_piix line shows a driver without showing
  // where; a table with no entry that parses is Unreadable.
  const GuardCase cases[] = {
      {"no driver: primary", QemuNoDriver, 0x1F0, IoportsVerdict::Free, ""},
      {"no driver: secondary", QemuNoDriver, 0x170, IoportsVerdict::Free, ""},
      {"no driver: 100h inside the bus window only", QemuNoDriver, 0x100, IoportsVerdict::Free, ""},
      {"ata_piix nested under the PCI function",
       QemuAtaPiix,
       0x1F0,
       IoportsVerdict::Claimed,
       "ata_piix",
       "0000:00:01.1"},
      {"ata_piix on the secondary", QemuAtaPiix, 0x170, IoportsVerdict::Claimed, "ata_piix", "0000:00:01.1"},
      {"ata_piix leaves 100h alone", QemuAtaPiix, 0x100, IoportsVerdict::Free, ""},
      {"a driver's block above 3FFh", QemuAtaPiix, 0xC040, IoportsVerdict::Claimed, "ata_piix", "0000:00:01.1"},
      {"pata_legacy at the top level",
       "0100-0107 : pata_legacy\n0d00-ffff : PCI Bus 0000:00\n",
       0x100,
       IoportsVerdict::Claimed,
       "pata_legacy"},
      {"pata_legacy inside the IDE function's legacy range",
       "  01f0-01f7 : 0000:00:01.1\n    01f0-01f7 : pata_legacy\n",
       0x1F0,
       IoportsVerdict::Claimed,
       "pata_legacy",
       "0000:00:01.1"},
      {"libata on a legacy channel", "0170-0177 : libata\n", 0x170, IoportsVerdict::Claimed, "libata"},
      {"a claim on one port of the eight", "  01f7-01f7 : sniffer\n", 0x1F0, IoportsVerdict::Claimed, "sniffer"},
      {"a claim that covers the block", "0100-01ff : bigdriver\n", 0x1F0, IoportsVerdict::Claimed, "bigdriver"},
      {"virtio's legacy claim on its I/O BAR",
       "  d100-d13f : 0000:00:06.0\n    d100-d13f : virtio-pci-legacy\n",
       0xD100,
       IoportsVerdict::Claimed,
       "virtio-pci-legacy",
       "0000:00:06.0"},
      {"a claim named by the function's own address",
       "0d00-ffff : PCI Bus 0000:00\n  e000-efff : PCI Bus 0000:03\n    e000-e0ff : 0000:03:00.0\n"
       "      e000-e0ff : 0000:03:00.0\n",
       0xE000,
       IoportsVerdict::Claimed,
       "0000:03:00.0",
       "0000:03:00.0"},
      {"a platform name inside a function's range is a claim too",
       "  d000-d0ff : 0000:00:05.0\n    d000-d007 : reserved\n",
       0xD000,
       IoportsVerdict::Claimed,
       "reserved",
       "0000:00:05.0"},
      {"a claim two levels inside a function",
       "  d000-d0ff : 0000:00:05.0\n    d000-d07f : parport_pc\n      d000-d007 : parport0\n",
       0xD000,
       IoportsVerdict::Claimed,
       "parport_pc",
       "0000:00:05.0"},
      {"an entry after a function's nested claim is not inside it",
       "  c000-c03f : 0000:00:03.0\n    c000-c03f : e1000\n  d000-d0ff : 0000:00:05.0\n",
       0xD000,
       IoportsVerdict::Free,
       ""},
      {"a bound driver that claims nothing leaves its BAR bare here",
       "  d000-d0ff : 0000:00:05.0\n  d100-d13f : 0000:00:06.0\n",
       0xD000,
       IoportsVerdict::Free,
       ""},
      {"the neighbours of the block",
       "01e8-01ef : left\n01f8-01ff : right\n0000-0cf7 : PCI Bus 0000:00\n",
       0x1F0,
       IoportsVerdict::Free,
       ""},
      {"the control block is not ours",
       "  03f6-03f6 : ata_piix\n  0000-0cf7 : PCI Bus 0000:00\n",
       0x1F0,
       IoportsVerdict::Free,
       ""},
      {"platform reservations",
       "0100-0107 : reserved\n0100-0107 : pnp 00:05\n0100-0107 : ACPI PM_TMR\n",
       0x100,
       IoportsVerdict::Free,
       ""},
      {"a PCI function on another domain", "  d000-d007 : 10000:01:00.0\n", 0xD000, IoportsVerdict::Free, ""},
      {"every address 0000 (no CAP_SYS_ADMIN)",
       "0000-0000 : PCI Bus 0000:00\n  0000-0000 : 0000:00:01.1\n    0000-0000 : ata_piix\n",
       0x1F0,
       IoportsVerdict::Untrusted,
       ""},
      {"an empty table", "", 0x1F0, IoportsVerdict::Unreadable, ""},
      {"lines that are no entries", "garbage\n01f0 : x\n\n", 0x1F0, IoportsVerdict::Unreadable, ""},
  };
  for (const GuardCase& c : cases) {
    // The expectations below do not stop the test, so one run reports every failing row, and the
    // trace tells which row it was.
    SCOPED_TRACE(c.Name);
    IoportsCheck check = CheckIoportsTable(c.Table, c.First, c.First + 7);
    EXPECT_EQ(check.Verdict, c.Verdict);
    EXPECT_EQ(check.Driver, c.Driver);
    EXPECT_EQ(check.Device, c.Device);
  }
}

TEST(IoportsGuard, ReadsTheTableFromTheGivenPath) {
  std::string path = ::testing::TempDir() + "ioports_sample";
  {
    // The inner scope closes the stream, which flushes the table to the file before the check
    // opens it.
    std::ofstream out(path);
    out << QemuAtaPiix;
  }
  // Port 170h has ata_piix under its function; 100h-107h lies in the bus window 0000-0cf7 alone.
  EXPECT_EQ(CheckIoportsFile(path, 0x170, 0x177).Verdict, IoportsVerdict::Claimed);
  EXPECT_EQ(CheckIoportsFile(path, 0x100, 0x107).Verdict, IoportsVerdict::Free);
  // Removing the file here makes the same path serve as the missing one next.
  std::remove(path.c_str());

  IoportsCheck missing = CheckIoportsFile(path, 0x1F0, 0x1F7);
  EXPECT_EQ(missing.Verdict, IoportsVerdict::Unreadable);
  EXPECT_EQ(missing.Reason, "No such file or directory");

  // A file that opens and then fails to read is as unreadable as a
  // missing one: a part of the table is no table.
  IoportsCheck failing = CheckIoportsFile(::testing::TempDir(), 0x1F0, 0x1F7);
  EXPECT_EQ(failing.Verdict, IoportsVerdict::Unreadable);
  // The system's text for EISDIR: the folder opens for reading and only the read fails, so the
  // reason has to come from that read.
  EXPECT_EQ(failing.Reason, "Is a directory");
}

}  // namespace
