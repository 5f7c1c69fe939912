// kestrow on PCs whose drives only the kernel reaches: a q35 PC with two
// disks on its ICH9 AHCI controller and a USB stick on xHCI. No task file
// is there; the drives come through the kernel's ATA PASS-THROUGH, listed
// after the port slots, with QEMU's model and serial, as smartctl (the
// oracle, reading through the same kernel) sees them. QEMU's ATA emulation
// has no automatic off-line switch (SMART data byte 367 = 19h), so the
// choice of each drive ends in the refusal. This PC boots a guest of its own.
#include <cstdlib>
#include <regex>

#include "e2e_guest.h"

namespace {

constexpr double RunSeconds = 90;
const char* const StickMark = "KESTROW-USB-STICK-0";

GuestMachine AhciPc() {
  return {{{"ide.0", 0, "KESTROW AHCI DISK 1", "KSN-AHCI-0001", false},
           {"ide.1", 0, "KESTROW AHCI DISK 2", "KSN-AHCI-0002", false},
           {"", 0, "", "", false, "usb-storage,bus=xhci.0", StickMark}},
          {"qemu-xhci,id=xhci"},
          "q35-ahci",
          GuestPeer::Qemu,
          "q35"};
}

class E2eKernelDrives : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    if (!TheGuest.Has("kestrow") || !Pc.Boot(PcBootError, AhciPc())) return;
    std::printf("[ guest    ] the q35 PC booted in %.1f s\n", Pc.BootSeconds());
    StepResult r = Pc.Run("load-modules kernel-disks.order && sleep 3 && ls /sys/block", RunSeconds);
    if (!r.Finished || r.Exit != 0) PcBootError = "the kernel-disk drivers did not load:\n" + r.Shown.Dump();
  }
  static void TearDownTestSuite() { Pc.PowerOff(); }
  void SetUp() override {
    if (!TheGuest.Has("kestrow")) GTEST_SKIP() << "kestrow was not built";
    if (!PcBootError.empty()) FAIL() << "the q35 PC did not boot: " << PcBootError;
  }

  static Guest Pc;
  static std::string PcBootError;
};

Guest E2eKernelDrives::Pc;
std::string E2eKernelDrives::PcBootError;

// The four legacy slots are silent (no controller there), each for its
// 33-tick time-out; then sda and sdb come through the kernel as 5 and 6;
// the stick, which answers ILLEGAL REQUEST, is left out without a word.
TEST_F(E2eKernelDrives, AhciDisksListedTheStickLeftOut) {
  StepResult r = Pc.Run("sh -c \"printf '99\\r' | time -f 'probe took %e s' kestrow\"", RunSeconds);
  ASSERT_TRUE(r.Finished) << r.Shown.Dump();
  ExpectRows(r.Shown,
             2,
             {"\\15\\Please wait...",
              "\\7\\ 5) \\14\\sda\\2\\. \\15\\KESTROW AHCI DISK 1\\2\\ (\\14\\KSN-AHCI-0001\\2\\)",
              "\\7\\ 6) \\14\\sdb\\2\\. \\15\\KESTROW AHCI DISK 2\\2\\ (\\14\\KSN-AHCI-0002\\2\\)"});
  EXPECT_EQ(r.Exit, 0);
  EXPECT_EQ(r.Shown.FindLine("sdc"), "") << r.Shown.Dump();
  std::smatch m;
  const std::string line = r.Shown.FindLine("probe took ");
  ASSERT_TRUE(std::regex_search(line, m, std::regex("probe took ([0-9.]+) s"))) << r.Shown.Dump();
  std::printf("[ probe    ] q35, 4 silent slots, 2 AHCI disks, a USB stick: %s s\n", m[1].str().c_str());
  ExpectSectorZero(Pc, "/dev/sdc", StickMark);
}

// Each drive, chosen, gets its SMART data read through the kernel and ends
// in the refusal QEMU's byte 367 calls for.
TEST_F(E2eKernelDrives, EachDriveEndsInTheRefusal) {
  for (const char* number : {"5", "6"}) {
    SCOPED_TRACE(number);
    StepResult r = Pc.Run(std::string("sh -c \"printf '") + number + "\\r' | kestrow\"", RunSeconds);
    ASSERT_TRUE(r.Finished) << r.Shown.Dump();
    EXPECT_NE(r.Shown.FindLine("Enable/disable Automatic Off-line subcommand is not supported !"), "")
        << r.Shown.Dump();
    EXPECT_EQ(r.Exit, 0);
  }
}

// smartctl, through the same kernel, sees the model and serial kestrow
// listed, and reads QEMU's off-line capability as kestrow does: no switch.
TEST_F(E2eKernelDrives, SmartctlAgrees) {
  if (std::system("command -v smartctl >/dev/null") != 0) GTEST_SKIP() << "smartctl is not installed (smartmontools)";
  StepResult r = Pc.Run("sh -c \"smartctl -i /dev/sda | grep -E 'Model|Serial'\"", RunSeconds);
  ASSERT_TRUE(r.Finished) << r.Shown.Dump();
  EXPECT_NE(r.Shown.FindLine("KESTROW AHCI DISK 1"), "") << r.Shown.Dump();
  EXPECT_NE(r.Shown.FindLine("KSN-AHCI-0001"), "") << r.Shown.Dump();
  r = Pc.Run("sh -c \"smartctl -c /dev/sda | grep -i 'auto offline'\"", RunSeconds);
  ASSERT_TRUE(r.Finished) << r.Shown.Dump();
  EXPECT_NE(r.Shown.FindLine("No Auto Offline data collection support."), "") << r.Shown.Dump();
}

// The state of automatic off-line data collection as kestrow --status reads
// it through the kernel and as smartctl -c reports it: at power-on, and
// after smartctl -S off. QEMU keeps byte 362 bit 7 for SMART ATTRIBUTE
// AUTOSAVE, and -S on cannot set it again: so each state is seen once, and
// this check comes last.
TEST_F(E2eKernelDrives, StateAgreesWithSmartctlBeforeAndAfterAutosaveOff) {
  if (std::system("command -v smartctl >/dev/null") != 0) GTEST_SKIP() << "smartctl is not installed (smartmontools)";
  const struct {
    const char* Smartctl;
    const char* Kestrow;
  } states[] = {{"Auto Offline Data Collection: Enabled.", "Automatic Off-line Data Collection is enabled"},
                {"Auto Offline Data Collection: Disabled.", "Automatic Off-line Data Collection is disabled"}};
  for (const auto& state : states) {
    SCOPED_TRACE(state.Kestrow);
    if (&state != &states[0]) {
      StepResult off = Pc.Run("smartctl -S off /dev/sda", RunSeconds);
      ASSERT_TRUE(off.Finished && off.Exit == 0) << off.Shown.Dump();
    }
    StepResult oracle = Pc.Run("sh -c \"smartctl -c /dev/sda | grep 'Auto Offline Data Collection:'\"", RunSeconds);
    ASSERT_TRUE(oracle.Finished) << oracle.Shown.Dump();
    EXPECT_NE(oracle.Shown.FindLine(state.Smartctl), "") << oracle.Shown.Dump();
    StepResult r = Pc.Run("kestrow --status sda", RunSeconds);
    ASSERT_TRUE(r.Finished) << r.Shown.Dump();
    EXPECT_NE(r.Shown.FindLine(state.Kestrow), "") << r.Shown.Dump();
    EXPECT_EQ(r.Exit, 0);
  }
}

}  // namespace
