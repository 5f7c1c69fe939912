// The driver guard in a real kernel: once the kernel's ATA drivers own the
// IDE channels, kestrow refuses before touching a port, and the kernel's
// disk keeps working. The drivers are unloaded again at the end.
#include <algorithm>

#include "e2e_guest.h"

namespace {

constexpr double RunSeconds = 90;

// Sector 0 of the primary master, read through the kernel's driver, still
// holds its mark.
void ExpectSectorZeroReadable() {
  StepResult r = TheGuest.Run("sector0 'KESTROW MASTER'", RunSeconds);
  ASSERT_TRUE(r.Finished) << r.Shown.Dump();
  std::string shown = r.Shown.Text(1) + r.Shown.Text(2);  // od puts 16 bytes on a line
  shown.erase(std::remove(shown.begin(), shown.end(), ' '), shown.end());
  EXPECT_EQ(shown, SectorZeroMark) << r.Shown.Dump();
  EXPECT_EQ(r.Exit, 0);
}

TEST(E2eDriverGuard, KestrowRefusesChannelsThatAKernelDriverOwns) {
  REQUIRE_GUEST_WITH("kestrow");
  StepResult load = TheGuest.Run("load-ata", RunSeconds);
  ASSERT_TRUE(load.Finished && load.Exit == 0) << load.Shown.Dump();

  struct Case {
    const char* Driver;
    const char* Swap;  // how the guest gets from the previous driver to this one
  } cases[] = {
      {"ata_piix", nullptr},
      {"pata_legacy", "sh -c 'rmmod ata_piix && load-ata pata_legacy all=1'"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.Driver);
    if (c.Swap) {
      StepResult swap = TheGuest.Run(c.Swap, RunSeconds);
      ASSERT_TRUE(swap.Finished && swap.Exit == 0) << swap.Shown.Dump();
    }
    StepResult r = TheGuest.Run("kestrow", RunSeconds);
    ASSERT_TRUE(r.Finished) << r.Shown.Dump();
    EXPECT_EQ(r.Shown.FindLine("kestrow: "),
              std::string("kestrow: I/O ports 01F0h-01F7h are in use by the kernel driver ") + c.Driver +
                  ": unload it first (modprobe -r " + c.Driver + ")")
        << r.Shown.Dump();
    EXPECT_EQ(r.Exit, 1);
    EXPECT_TRUE(r.TtySame);
    ExpectSectorZeroReadable();
    if (std::string(c.Driver) == "ata_piix") {
      // The guard covers blocks above 3FFh too: ata_piix holds the IDE
      // function's bus-master registers.
      StepResult high = TheGuest.Run("kestrow-rig-probe read c042", RunSeconds);
      ASSERT_TRUE(high.Finished) << high.Shown.Dump();
      EXPECT_EQ(high.Shown.FindLine("kestrow: "),
                "kestrow: I/O ports C040h-C047h are in use by the kernel driver ata_piix: unload it first "
                "(modprobe -r ata_piix)")
          << high.Shown.Dump();
      EXPECT_EQ(high.Exit, 1);
    }
  }

  StepResult unload =
      TheGuest.Run("sh -c 'rmmod pata_legacy sd_mod && ! grep -q pata_legacy /proc/ioports'", RunSeconds);
  EXPECT_TRUE(unload.Finished && unload.Exit == 0) << unload.Shown.Dump();
}

}  // namespace
