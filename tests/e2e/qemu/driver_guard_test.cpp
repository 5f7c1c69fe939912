// The driver guard in a real kernel: once the kernel's ATA drivers own the
// IDE channels, kestrow refuses before touching a port, and the kernel's
// disk keeps working. The drivers are unloaded again at the end.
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

TEST(E2eDriverGuard, KestrowRefusesChannelsThatAKernelDriverOwns) {
  REQUIRE_GUEST_WITH("kestrow");
  // ata_piix is bound to the IDE function; pata_legacy, a driver of no PCI
  // function, claims the legacy channels inside that function's range.
  struct Case {
    const char* Driver;
    const char* Swap;  // how the guest gets from the previous driver to this one
    std::string Refusal;
  } cases[] = {
      {"ata_piix", nullptr, PiixRefusal},
      {"pata_legacy",
       "sh -c 'rmmod ata_piix && load-ata pata_legacy all=1'",
       "I/O ports 01F0h-01F7h are in use by the kernel driver pata_legacy: unload it first "
       "(modprobe -r pata_legacy)"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.Driver);
    if (c.Swap) {
      StepResult swap = TheGuest.Run(c.Swap, RunSeconds);
      ASSERT_TRUE(swap.Finished && swap.Exit == 0) << swap.Shown.Dump();
    }
    StepResult r = TheGuest.Run("kestrow", RunSeconds);
    ASSERT_TRUE(r.Finished) << r.Shown.Dump();
    EXPECT_EQ(r.Shown.FindLine("kestrow: "), "kestrow: " + c.Refusal) << r.Shown.Dump();
    EXPECT_EQ(r.Exit, 1);
    EXPECT_TRUE(r.TtySame);
    ExpectSectorZero(TheGuest, "KESTROW MASTER", SectorZeroMark);
    if (std::string(c.Driver) == "ata_piix") {
      // The capture is refused the same way, in its own name, and leaves no
      // file behind.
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
