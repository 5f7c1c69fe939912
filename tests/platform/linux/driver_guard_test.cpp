// The driver guard over both of Linux's views, on the fake QEMU PC: a
// /proc/ioports table and a sysfs tree whose functions are bound or not.
// Which blocks are refused, who is named, and the line the user reads.
#include "platform/linux/machine/driver_guard.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <functional>

#include "fake_sysfs.h"

namespace {

// /proc/ioports of the fake PC, no driver holding a range.
constexpr const char* NoClaims =
    "0000-0cf7 : PCI Bus 0000:00\n"
    "  0170-0177 : 0000:00:01.1\n"
    "  01f0-01f7 : 0000:00:01.1\n"
    "  0376-0376 : 0000:00:01.1\n"
    "  03f6-03f6 : 0000:00:01.1\n"
    "0cf8-0cff : PCI conf1\n"
    "0d00-ffff : PCI Bus 0000:00\n"
    "  c000-c03f : 0000:00:03.0\n"
    "  c040-c04f : 0000:00:01.1\n"
    "  d000-d0ff : 0000:00:05.0\n"
    "  d100-d13f : 0000:00:06.0\n";

// The PC as a case sets it up: the fake tree, then the case's own changes.
class GuardedPc {
 public:
  // The standard PC is built first so that setUp can change or bind functions that already exist.
  // An empty setUp leaves the PC as it is.
  GuardedPc(const std::string& ioports, const std::function<void(FakeSysfs&)>& setUp) {
    AddQemuPc(sysfs_);
    if (setUp) setUp(sysfs_);
    // The table lies three levels above the sysfs root, outside the directory of PCI functions, so
    // it is not mistaken for one of them.
    paths_ = {sysfs_.Root() + "/../../../ioports", sysfs_.Root()};
    // The stream is a temporary that closes at the end of this statement, so the whole table is on
    // disk before a check reads it.
    std::ofstream(paths_.Ioports) << ioports;
  }
  // Runs before sysfs_ is destroyed. That order is needed because the path climbs out of the sysfs
  // root with "..", which resolves only while that directory exists.
  ~GuardedPc() { std::filesystem::remove(paths_.Ioports); }
  // Asks about a whole command block of eight ports, both ends included: 1F0h stands for 1F0h to
  // 1F7h.
  DriverGuardCheck Check(uint32_t first) const { return CheckDriverGuard(paths_, first, first + 7); }
  const DriverGuardPaths& Paths() const { return paths_; }

 private:
  FakeSysfs sysfs_;
  DriverGuardPaths paths_;
};

// Returns NoClaims with a claim added one level below a function's range, as the kernel shows a
// region that a driver has requested inside a device's resource. The function must be the text of
// an existing line without its two leading spaces, since the insertion point is computed from
// where that line is found. For example, "01f0-01f7 : 0000:00:01.1" with the claim "01f0-01f7 :
// ata_piix" puts the claim on the next line, indented by four spaces.
std::string WithNested(const std::string& function, const std::string& claim) {
  std::string table = NoClaims;
  const std::string line = "  " + function + "\n";
  return table.insert(table.find(line) + line.size(), "    " + claim + "\n");
}

// One block to ask about and the full answer expected. Device stays empty when the holder is known
// only by its claim, Driver when sysfs names none, and Module when there is no loaded module to
// remove. All three are empty for any verdict other than Claimed.
struct GuardCase {
  const char* Name;
  std::string Ioports;
  std::function<void(FakeSysfs&)> SetUp;
  uint32_t First;
  DriverGuardVerdict Verdict;
  const char* Device;
  const char* Driver;
  const char* Module;
};

// The guard has two sources, and the cases set them against each other: a driver bound in sysfs
// without a claim in the table, a claim without a bound driver, both together, and neither. Either
// one alone is enough for a refusal. Where both are present, the names come from sysfs.
TEST(DriverGuard, WhoHoldsACommandBlock) {
  const auto megaraid = [](FakeSysfs& s) { s.Bind("0000:00:05.0", "megaraid_sas", "megaraid_sas"); };
  // Driver and module names are given separately because they can differ: the driver virtio-pci
  // lives in the module virtio_pci, and it is the module's name that modprobe needs.
  const auto virtio = [](FakeSysfs& s) { s.Bind("0000:00:06.0", "virtio-pci", "virtio_pci"); };
  const auto piix = [](FakeSysfs& s) { s.Bind("0000:00:01.1", "ata_piix", "ata_piix"); };
  // Claims the primary channel only. The secondary-channel case uses the same table, so its
  // refusal has to come from the bound function's resources and not from a claim.
  const std::string piixClaims = WithNested("01f0-01f7 : 0000:00:01.1", "01f0-01f7 : ata_piix");
  const GuardCase cases[] = {
      {"no driver: primary channel", NoClaims, nullptr, 0x1F0, DriverGuardVerdict::Free, "", "", ""},
      {"no driver: secondary channel", NoClaims, nullptr, 0x170, DriverGuardVerdict::Free, "", "", ""},
      {"no driver: the RAID controller's BAR", NoClaims, nullptr, 0xD000, DriverGuardVerdict::Free, "", "", ""},
      {"no driver: the virtio BAR", NoClaims, nullptr, 0xD100, DriverGuardVerdict::Free, "", "", ""},
      {"no driver: 100h", NoClaims, nullptr, 0x100, DriverGuardVerdict::Free, "", "", ""},
      {"megaraid_sas bound, its I/O BAR unclaimed",
       NoClaims,
       megaraid,
       0xD000,
       DriverGuardVerdict::Claimed,
       "0000:00:05.0",
       "megaraid_sas",
       "megaraid_sas"},
      {"the slave's slot is the same block",
       NoClaims,
       megaraid,
       0xD000,
       DriverGuardVerdict::Claimed,
       "0000:00:05.0",
       "megaraid_sas",
       "megaraid_sas"},
      {"the last block of a BAR",
       NoClaims,
       megaraid,
       0xD0F8,
       DriverGuardVerdict::Claimed,
       "0000:00:05.0",
       "megaraid_sas",
       "megaraid_sas"},
      {"megaraid_sas bound leaves the virtio BAR free",
       NoClaims,
       megaraid,
       0xD100,
       DriverGuardVerdict::Free,
       "",
       "",
       ""},
      {"virtio-pci bound (modern transport), its I/O BAR unclaimed",
       NoClaims,
       virtio,
       0xD100,
       DriverGuardVerdict::Claimed,
       "0000:00:06.0",
       "virtio-pci",
       "virtio_pci"},
      {"virtio-pci's legacy claim: the module is named, not the region",
       WithNested("d100-d13f : 0000:00:06.0", "d100-d13f : virtio-pci-legacy"),
       virtio,
       0xD100,
       DriverGuardVerdict::Claimed,
       "0000:00:06.0",
       "virtio-pci",
       "virtio_pci"},
      {"ata_piix bound and claiming the primary channel",
       piixClaims,
       piix,
       0x1F0,
       DriverGuardVerdict::Claimed,
       "0000:00:01.1",
       "ata_piix",
       "ata_piix"},
      {"ata_piix bound: the legacy secondary channel is its resource too",
       piixClaims,
       piix,
       0x170,
       DriverGuardVerdict::Claimed,
       "0000:00:01.1",
       "ata_piix",
       "ata_piix"},
      {"ata_piix bound: not 100h", piixClaims, piix, 0x100, DriverGuardVerdict::Free, "", "", ""},
      {"ata_piix built into the kernel",
       NoClaims,
       [](FakeSysfs& s) { s.Bind("0000:00:01.1", "ata_piix", ""); },
       0x1F0,
       DriverGuardVerdict::Claimed,
       "0000:00:01.1",
       "ata_piix",
       ""},
      {"built in with parameters: a module folder but no module loaded",
       NoClaims,
       [](FakeSysfs& s) { s.Bind("0000:00:01.1", "ata_piix", "", true); },
       0x1F0,
       DriverGuardVerdict::Claimed,
       "0000:00:01.1",
       "ata_piix",
       ""},
      {"pata_legacy in the IDE function's range, the function unbound",
       WithNested("01f0-01f7 : 0000:00:01.1", "01f0-01f7 : pata_legacy"),
       nullptr,
       0x1F0,
       DriverGuardVerdict::Claimed,
       "",
       "pata_legacy",
       "pata_legacy"},
      {"a claim named by its function's address, that function bound",
       WithNested("d000-d0ff : 0000:00:05.0", "d000-d0ff : 0000:00:05.0"),
       [](FakeSysfs& s) { s.Bind("0000:00:05.0", "megaraid_sas", "megaraid_sas"); },
       0xD000,
       DriverGuardVerdict::Claimed,
       "0000:00:05.0",
       "megaraid_sas",
       "megaraid_sas"},
      {"a claim named by its function's address, no driver in sysfs",
       WithNested("d000-d0ff : 0000:00:05.0", "d000-d0ff : 0000:00:05.0"),
       nullptr,
       0xD000,
       DriverGuardVerdict::Claimed,
       "0000:00:05.0",
       "",
       ""},
      {"a bound bridge's window onto the bus behind it is no BAR of its own",
       NoClaims,
       [](FakeSysfs& s) {
         std::string resource;
         // The position of a line in a sysfs resource file tells what it describes. Thirteen empty
         // entries push the next one past the function's own BARs and expansion ROM, to where a
         // bridge's windows are listed.
         for (int line = 0; line < 13; ++line) resource += "0x0 0x0 0x0\n";
         // Start, end and flags; 100h in the flags marks I/O ports. The window D000h to DFFFh
         // covers the block asked about, so only its position in the file keeps the bridge's
         // driver from being named as the holder.
         resource += "0x000000000000d000 0x000000000000dfff 0x0000000000000100\n";
         s.Add("0000:00:1e.0", Function(0x8086, 0x244E, 0x06, 0x04, 0, 0x01));
         s.WriteResource("0000:00:1e.0", resource);
         s.Bind("0000:00:1e.0", "pcieport", "");
       },
       0xD000,
       DriverGuardVerdict::Free,
       "",
       "",
       ""},
      {"a bound function's memory BAR at the same numbers",
       NoClaims,
       [](FakeSysfs& s) {
         // Memory addresses 100h to 17Fh match the port numbers asked about, but the flags contain
         // 200h for memory and not 100h for I/O. A comparison of the numbers alone would refuse
         // port 100h here.
         s.WriteResource("0000:00:03.0", "0x0000000000000100 0x000000000000017f 0x0000000000040200\n");
         s.Bind("0000:00:03.0", "e1000", "e1000");
       },
       0x100,
       DriverGuardVerdict::Free,
       "",
       "",
       ""},
      {"a bound function whose resources cannot be read",
       NoClaims,
       [](FakeSysfs& s) {
         // The unreadable function is the one at 00:03.0, not the IDE controller that decodes
         // 1F0h. The check still cannot answer, because a bound function with unknown resources
         // might hold any port.
         s.RemoveResource("0000:00:03.0");
         s.Bind("0000:00:03.0", "e1000", "e1000");
       },
       0x1F0,
       DriverGuardVerdict::Unreadable,
       "",
       "",
       ""},
      // Opening works, reading fails (EISDIR, as EIO would on a bad disk).
      {"a bound function whose resources fail to read",
       NoClaims,
       [](FakeSysfs& s) {
         // Since the open succeeds, the guard has to notice the failed read itself. Taking the
         // missing text for an empty resource list would give Free.
         s.MakeResourceUnreadable("0000:00:03.0");
         s.Bind("0000:00:03.0", "e1000", "e1000");
       },
       0x1F0,
       DriverGuardVerdict::Unreadable,
       "",
       "",
       ""},
      {"every address 0000 in /proc/ioports",
       "0000-0000 : PCI Bus 0000:00\n  0000-0000 : 0000:00:01.1\n",
       nullptr,
       0x1F0,
       DriverGuardVerdict::Untrusted,
       "",
       "",
       ""},
  };
  for (const GuardCase& c : cases) {
    SCOPED_TRACE(c.Name);
    // Each case gets its own tree and table, so a binding or a removed file does not carry over to
    // the next one.
    GuardedPc pc(c.Ioports, c.SetUp);
    const DriverGuardCheck check = pc.Check(c.First);
    EXPECT_EQ(check.Verdict, c.Verdict);
    // The names are compared for every verdict, so one left behind in a Free or Unreadable answer
    // fails as well.
    EXPECT_EQ(check.Device, c.Device);
    EXPECT_EQ(check.Driver, c.Driver);
    EXPECT_EQ(check.Module, c.Module);
  }
}

// A driver's, a module's or a function's name is the kernel's text, and a
// module could name itself anything: its control bytes reach the terminal
// as escapes, not as sequences that clear the screen or forge a line.
TEST(DriverGuard, NamesFromTheKernelCannotActOnTheTerminal) {
  // A hex escape in a C++ literal takes in all the hex digits that follow it, so each one in these
  // names is followed by a character that is not a hex digit. In the expected lines the backslash
  // is doubled: ESC must come out as the four visible characters \x1b, BEL as \x07 and CR as \x0d.
  const struct {
    const char* Name;
    std::string Ioports;
    std::function<void(FakeSysfs&)> SetUp;
    const char* Line;
  } cases[] = {
      {"a bound driver and its module",
       NoClaims,
       [](FakeSysfs& s) { s.Bind("0000:00:05.0", "mega\x1b[2Jraid", "mega\x1b]0;T\x07raid"); },
       "I/O ports D000h-D007h belong to PCI device 0000:00:05.0, bound to the kernel driver mega\\x1b[2Jraid: "
       "unload it first (modprobe -r mega\\x1b]0;T\\x07raid)"},
      {"a claim in /proc/ioports",
       WithNested("d000-d0ff : 0000:00:05.0", "d000-d0ff : evil\x1b[7m\rOK"),
       nullptr,
       "I/O ports D000h-D007h are in use by the kernel driver evil\\x1b[7m\\x0dOK: unload it first "
       "(modprobe -r evil\\x1b[7m\\x0dOK)"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Name);
    GuardedPc pc(c.Ioports, c.SetUp);
    // Goes through the check and the wording together, so the test holds whichever of the two does
    // the escaping.
    EXPECT_EQ(DriverGuardRefusalLine(pc.Check(0xD000), 0xD000, 0xD007), c.Line);
  }
}

// Breaks one path at a time and leaves the other valid, so the path reported must be the one that
// failed. The reason is the system's error text followed by the mount that would supply the
// missing tree, /proc or /sys.
TEST(DriverGuard, WhatCannotBeReadIsNamed) {
  GuardedPc pc(NoClaims, nullptr);
  DriverGuardPaths noIoports = pc.Paths();
  // Changes a copy only; the fixture keeps the real path and removes the real file with it.
  noIoports.Ioports += ".missing";
  DriverGuardCheck check = CheckDriverGuard(noIoports, 0x1F0, 0x1F7);
  EXPECT_EQ(check.Verdict, DriverGuardVerdict::Unreadable);
  EXPECT_EQ(check.Path, noIoports.Ioports);
  EXPECT_EQ(check.Reason, "No such file or directory (mount /proc)");

  DriverGuardPaths noSysfs = pc.Paths();
  noSysfs.PciDevices += ".missing";
  check = CheckDriverGuard(noSysfs, 0x1F0, 0x1F7);
  EXPECT_EQ(check.Verdict, DriverGuardVerdict::Unreadable);
  EXPECT_EQ(check.Path, noSysfs.PciDevices);
  EXPECT_EQ(check.Reason, "No such file or directory (mount /sys)");
}

// Builds a Claimed answer by hand, so the wording can be tested without a fake PC. An empty string
// is meaningful here: it selects a different sentence.
DriverGuardCheck Claim(const char* device, const char* driver, const char* module) {
  DriverGuardCheck check;
  check.Verdict = DriverGuardVerdict::Claimed;
  check.Device = device;
  check.Driver = driver;
  check.Module = module;
  return check;
}

// The counterpart for the two verdicts that give no answer; these carry a path and a reason
// instead of names.
DriverGuardCheck CannotTell(DriverGuardVerdict verdict, const char* path, const char* reason) {
  DriverGuardCheck check;
  check.Verdict = verdict;
  check.Path = path;
  check.Reason = reason;
  return check;
}

// Covers each form of the sentence. A device with a driver and a module gets the modprobe command,
// an empty module means the driver is built in, an empty device turns "belong to" into "are in use
// by", and an empty driver is described as one that sysfs does not name. Untrusted joins the path
// and the reason into one clause and adds the advice to run as root, while Unreadable separates
// them with a colon.
TEST(DriverGuard, RefusalLinesNameTheDeviceTheDriverAndTheRemedy) {
  struct Case {
    DriverGuardCheck Check;
    uint32_t First;
    const char* Line;
  } cases[] = {
      {Claim("0000:00:05.0", "megaraid_sas", "megaraid_sas"),
       0xD000,
       "I/O ports D000h-D007h belong to PCI device 0000:00:05.0, bound to the kernel driver megaraid_sas: "
       "unload it first (modprobe -r megaraid_sas)"},
      {Claim("0000:00:06.0", "virtio-pci", "virtio_pci"),
       0xD100,
       "I/O ports D100h-D107h belong to PCI device 0000:00:06.0, bound to the kernel driver virtio-pci: "
       "unload it first (modprobe -r virtio_pci)"},
      {Claim("0000:00:01.1", "ata_piix", ""),
       0x1F0,
       "I/O ports 01F0h-01F7h belong to PCI device 0000:00:01.1, bound to the kernel driver ata_piix, "
       "which is built into the kernel: start a kernel without it"},
      {Claim("", "pata_legacy", "pata_legacy"),
       0x1F0,
       "I/O ports 01F0h-01F7h are in use by the kernel driver pata_legacy: unload it first "
       "(modprobe -r pata_legacy)"},
      {Claim("0000:03:00.0", "", ""),
       0xE000,
       "I/O ports E000h-E007h belong to PCI device 0000:03:00.0, claimed by a kernel driver that sysfs "
       "does not name: unload that driver first"},
      {CannotTell(DriverGuardVerdict::Untrusted, "/proc/ioports", "shows every address as 0000 to this user"),
       0x170,
       "cannot tell whether a kernel driver holds I/O ports 0170h-0177h: /proc/ioports shows every "
       "address as 0000 to this user (run as root)"},
      {CannotTell(DriverGuardVerdict::Unreadable, "/proc/ioports", "No such file or directory (mount /proc)"),
       0x1F0,
       "cannot tell whether a kernel driver holds I/O ports 01F0h-01F7h: /proc/ioports: No such file or "
       "directory (mount /proc)"},
      {CannotTell(DriverGuardVerdict::Unreadable, "/sys/bus/pci/devices", "No such file or directory (mount /sys)"),
       0x100,
       "cannot tell whether a kernel driver holds I/O ports 0100h-0107h: /sys/bus/pci/devices: No such "
       "file or directory (mount /sys)"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.Line);
    // Port numbers are printed with at least four hex digits, so 1F0h appears as 01F0h-01F7h.
    EXPECT_EQ(DriverGuardRefusalLine(c.Check, c.First, c.First + 7), c.Line);
  }
  DriverGuardCheck free;
  free.Verdict = DriverGuardVerdict::Free;
  // A free block gives an empty line, as there is nothing to refuse.
  EXPECT_EQ(DriverGuardRefusalLine(free, 0x1F0, 0x1F7), "");
}

}  // namespace
