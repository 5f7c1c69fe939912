// The driver guard over sample /proc/ioports tables: which entries count as
// a driver's claim on a command block, and the line the user then reads.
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

struct GuardCase {
  const char* Name;
  std::string Table;
  uint32_t First;
  IoportsVerdict Verdict;
  const char* Driver;
};

TEST(IoportsGuard, EntriesThatClaimACommandBlock) {
  const GuardCase cases[] = {
      {"no driver: primary", QemuNoDriver, 0x1F0, IoportsVerdict::Free, ""},
      {"no driver: secondary", QemuNoDriver, 0x170, IoportsVerdict::Free, ""},
      {"no driver: 100h inside the bus window only", QemuNoDriver, 0x100, IoportsVerdict::Free, ""},
      {"ata_piix nested under the PCI function", QemuAtaPiix, 0x1F0, IoportsVerdict::Claimed, "ata_piix"},
      {"ata_piix on the secondary", QemuAtaPiix, 0x170, IoportsVerdict::Claimed, "ata_piix"},
      {"ata_piix leaves 100h alone", QemuAtaPiix, 0x100, IoportsVerdict::Free, ""},
      {"a driver's block above 3FFh", QemuAtaPiix, 0xC040, IoportsVerdict::Claimed, "ata_piix"},
      {"pata_legacy at the top level",
       "0100-0107 : pata_legacy\n0d00-ffff : PCI Bus 0000:00\n",
       0x100,
       IoportsVerdict::Claimed,
       "pata_legacy"},
      {"libata on a legacy channel", "0170-0177 : libata\n", 0x170, IoportsVerdict::Claimed, "libata"},
      {"a claim on one port of the eight", "  01f7-01f7 : sniffer\n", 0x1F0, IoportsVerdict::Claimed, "sniffer"},
      {"a claim that covers the block", "0100-01ff : bigdriver\n", 0x1F0, IoportsVerdict::Claimed, "bigdriver"},
      {"virtio on a PCI BAR",
       "  c000-c03f : 0000:00:03.0\n    c000-c03f : virtio-pci-modern\n",
       0xC000,
       IoportsVerdict::Claimed,
       "virtio-pci-modern"},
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
    SCOPED_TRACE(c.Name);
    IoportsCheck check = CheckIoportsTable(c.Table, c.First, c.First + 7);
    EXPECT_EQ(check.Verdict, c.Verdict);
    EXPECT_EQ(check.Driver, c.Driver);
  }
}

TEST(IoportsGuard, RefusalLinesNameThePortsTheDriverAndTheRemedy) {
  EXPECT_EQ(IoportsRefusalLine(CheckIoportsTable(QemuAtaPiix, 0x1F0, 0x1F7), 0x1F0, 0x1F7, "/proc/ioports"),
            "kestrow: I/O ports 01F0h-01F7h are in use by the kernel driver ata_piix: unload it first "
            "(modprobe -r ata_piix)");
  EXPECT_EQ(
      IoportsRefusalLine(CheckIoportsTable("0000-0000 : ata_piix\n", 0x170, 0x177), 0x170, 0x177, "/proc/ioports"),
      "kestrow: cannot tell whether a kernel driver holds I/O ports 0170h-0177h: /proc/ioports shows every "
      "address as 0000 to this user (run as root)");
  EXPECT_EQ(IoportsRefusalLine(CheckIoportsTable(QemuNoDriver, 0x1F0, 0x1F7), 0x1F0, 0x1F7, "/proc/ioports"), "");
}

TEST(IoportsGuard, ReadsTheTableFromTheGivenPath) {
  std::string path = ::testing::TempDir() + "ioports_sample";
  {
    std::ofstream out(path);
    out << QemuAtaPiix;
  }
  EXPECT_EQ(CheckIoportsFile(path, 0x170, 0x177).Verdict, IoportsVerdict::Claimed);
  EXPECT_EQ(CheckIoportsFile(path, 0x100, 0x107).Verdict, IoportsVerdict::Free);
  std::remove(path.c_str());

  IoportsCheck missing = CheckIoportsFile(path, 0x1F0, 0x1F7);
  EXPECT_EQ(missing.Verdict, IoportsVerdict::Unreadable);
  EXPECT_EQ(IoportsRefusalLine(missing, 0x1F0, 0x1F7, path),
            "kestrow: cannot tell whether a kernel driver holds I/O ports 01F0h-01F7h: " + path +
                ": No such file or directory (mount /proc)");
}

}  // namespace
