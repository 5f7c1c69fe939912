// The driver guard in a real kernel: once the kernel's ATA drivers own the
// IDE channels, kestrow leaves their ports alone and reaches their drives
// through the kernel; a driver that takes a channel while kestrow waits is
// refused before the next command; the kernel's disk keeps working. The
// drivers are unloaded again at the end.
//
// First ata_piix is loaded while kestrow waits at the drive prompt: the
// answer's first command is refused. Then ata_piix and pata_legacy are
// loaded before a run: the IDE disks come through the kernel as 6 and 7
// after the ISA disk's 5, and the kernel's syscall trace (tracefs,
// sys_enter_ioperm and sys_enter_iopl) shows ioperm asked for 100h alone
// and no iopl(3).
#include <cstdio>
#include <regex>

#include "drive_list.h"
#include "e2e_guest.h"

namespace {

constexpr double RunSeconds = 90;

// The refusal after the program's name.
const std::string PiixRefusal =
    "I/O ports 01F0h-01F7h belong to PCI device 0000:00:01.1, bound to the kernel driver ata_piix: "
    "unload it first (modprobe -r ata_piix)";

// ata_piix loads while kestrow waits at the drive prompt, after the probe
// found the channels free: the choice's first command to 1F0h is refused.
TEST(E2eDriverGuard, ADriverLoadedWhileTheProgramWaitsIsSeenBeforeTheNextCommand) {
  REQUIRE_GUEST_WITH("kestrow");
  TheGuest.Start("sh -c 'when-waiting kestrow load-ata & exec kestrow'");
  Screen s;
  ASSERT_TRUE(TheGuest.WaitFor(DrivePrompt, RunSeconds, &s)) << s.Dump();
  ASSERT_TRUE(TheGuest.WaitFor("[when-waiting: exit 0]", RunSeconds, &s)) << s.Dump();
  TheGuest.TypeLine("1");
  StepResult r = TheGuest.Finish(RunSeconds);
  ASSERT_TRUE(r.Finished) << r.Shown.Dump();
  EXPECT_EQ(r.Shown.FindLine("kestrow: "), "kestrow: " + PiixRefusal) << r.Shown.Dump();
  EXPECT_EQ(r.Exit, 1);
  EXPECT_TRUE(r.TtySame);
  ExpectSectorZero(TheGuest, "KESTROW MASTER", SectorZeroMark);
}

// The list once a kernel ATA driver holds the IDE channels: their four
// slots silent and untouched, the ISA disk at 100h on its ports (5), the
// IDE disks through the kernel (6 and 7).
const char* const IsaRow =
    "\\7\\ 5) \\14\\0100h\\2\\/\\14\\0\\2\\. \\15\\KESTROW ISA DISK 100H\\2\\ (\\14\\KSN-ISA-0005\\2\\)";

std::string KernelRow(int number, const char* disk, const char* model, const char* serial) {
  return "\\7\\ " + std::to_string(number) + ") \\14\\" + disk + "\\2\\. \\15\\" + model + "\\2\\ (\\14\\" + serial +
         "\\2\\)";
}

// The program's own port permissions, from the kernel's syscall trace:
// every ioperm and iopl it asked for while listing the drives.
const char* const TracedListing =
    "sh -c \"mount -t tracefs nodev /sys/kernel/tracing 2>/dev/null; cd /sys/kernel/tracing && "
    "echo 1 > events/syscalls/sys_enter_ioperm/enable && echo 1 > events/syscalls/sys_enter_iopl/enable && "
    "echo > trace && printf '99\\r' | time -f 'probe took %e s' kestrow; s=\\$?; "
    "echo 0 > events/syscalls/sys_enter_ioperm/enable; echo 0 > events/syscalls/sys_enter_iopl/enable; "
    "grep -o 'sys_iop.*' trace > /tmp/iop; exit \\$s\"";

// Whether a line of the trace asks for the block at base ("1f0"): the
// trace writes each argument in hexadecimal, "sys_ioperm(from: 1f0, num: 8,
// turn_on: 1)".
bool AsksFor(const Screen& trace, const std::string& base) {
  const std::regex asks("sys_ioperm\\(from: " + base + ", num: 8, turn_on: 1\\)");
  for (int row = 0; row < 25; ++row)
    if (std::regex_search(trace.Text(row), asks)) return true;
  return false;
}

TEST(E2eDriverGuard, ChannelsAKernelDriverOwnsAreReachedThroughTheKernel) {
  REQUIRE_GUEST_WITH("kestrow");
  // ata_piix is bound to the IDE function; pata_legacy, a driver of no PCI
  // function, claims the legacy channels inside that function's range.
  struct Case {
    const char* Driver;
    const char* Swap;  // how the guest gets from the previous driver to this one
  } cases[] = {
      {"ata_piix", nullptr},
      {"pata_legacy", "sh -c 'rmmod ata_piix && load-ata pata_legacy all=1 && sleep 2'"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.Driver);
    if (c.Swap) {
      StepResult swap = TheGuest.Run(c.Swap, RunSeconds);
      ASSERT_TRUE(swap.Finished && swap.Exit == 0) << swap.Shown.Dump();
    }
    StepResult r = TheGuest.Run(TracedListing, RunSeconds);
    ASSERT_TRUE(r.Finished) << r.Shown.Dump();
    ExpectRows(r.Shown, 2, {PleaseWait});
    // The IDE disks come in the kernel's probe order, which need not be
    // the channel's: either may be sda.
    const bool masterIsSda = RowMatches(r.Shown, 4, KernelRow(6, "sda", "KESTROW MASTER DISK", "KSN-PM-0001").c_str());
    const std::string master =
        KernelRow(masterIsSda ? 6 : 7, masterIsSda ? "sda" : "sdb", "KESTROW MASTER DISK", "KSN-PM-0001");
    const std::string slave =
        KernelRow(masterIsSda ? 7 : 6, masterIsSda ? "sdb" : "sda", "KESTROW SLAVE DISK", "KSN-PS-0002");
    ExpectRows(r.Shown, 3, {IsaRow, (masterIsSda ? master : slave).c_str(), (masterIsSda ? slave : master).c_str()});
    EXPECT_EQ(r.Shown.FindLine("kestrow: "), "") << r.Shown.Dump();
    // The held channels' four slots cost no time: no 33-tick time-out.
    std::printf("[ probe    ] %s: %s\n", c.Driver, r.Shown.FindLine("probe took ").c_str());
    EXPECT_EQ(r.Exit, 0);
    EXPECT_TRUE(r.TtySame);
    // The ISA block's permission was asked for, the IDE channels' never,
    // nor every port at once.
    StepResult trace = TheGuest.Run("cat /tmp/iop", RunSeconds);
    ASSERT_TRUE(trace.Finished) << trace.Shown.Dump();
    std::printf("[ trace    ] %s: %s\n", c.Driver, trace.Shown.Text(0).c_str());
    EXPECT_TRUE(AsksFor(trace.Shown, "100")) << trace.Shown.Dump();
    EXPECT_FALSE(AsksFor(trace.Shown, "1f0")) << trace.Shown.Dump();
    EXPECT_FALSE(AsksFor(trace.Shown, "170")) << trace.Shown.Dump();
    EXPECT_EQ(trace.Shown.FindLine("sys_iopl(level: 3)"), "") << trace.Shown.Dump();
    ExpectSectorZero(TheGuest, "KESTROW MASTER", SectorZeroMark);
    if (std::string(c.Driver) == "ata_piix") {
      // The capture keeps to the ports: it is refused, in its own name, and
      // leaves no file behind.
      StepResult capture = TheGuest.Run("sh -c 'kestrow-capture /tmp/guard.ide; s=$?; ls /tmp; exit $s'", RunSeconds);
      ASSERT_TRUE(capture.Finished) << capture.Shown.Dump();
      EXPECT_EQ(capture.Shown.FindLine("kestrow-capture: "), "kestrow-capture: " + PiixRefusal) << capture.Shown.Dump();
      EXPECT_EQ(capture.Shown.FindLine("guard"), "") << capture.Shown.Dump();
      EXPECT_EQ(capture.Exit, 1);
      // The guard covers blocks above 3FFh too: ata_piix holds the IDE
      // function's bus-master registers.
      StepResult high = TheGuest.Run("kestrow-rig-probe read c042", RunSeconds);
      ASSERT_TRUE(high.Finished) << high.Shown.Dump();
      EXPECT_EQ(
          high.Shown.FindLine("kestrow-rig-probe: "),
          "kestrow-rig-probe: I/O ports C040h-C047h belong to PCI device 0000:00:01.1, bound to the kernel driver "
          "ata_piix: unload it first (modprobe -r ata_piix)")
          << high.Shown.Dump();
      EXPECT_EQ(high.Exit, 1);
    }
  }

  StepResult unload =
      TheGuest.Run("sh -c 'rmmod pata_legacy sd_mod && ! grep -q pata_legacy /proc/ioports'", RunSeconds);
  EXPECT_TRUE(unload.Finished && unload.Exit == 0) << unload.Shown.Dump();
}

}  // namespace
