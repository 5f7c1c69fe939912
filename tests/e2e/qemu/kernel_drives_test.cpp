// kestrow on PCs whose drives only the kernel reaches: a q35 PC with two
// disks on its ICH9 AHCI controller and a USB stick on xHCI. No task file
// is there; the drives come through the kernel's ATA PASS-THROUGH, listed
// after the port slots, with QEMU's model and serial, as smartctl (the
// oracle, reading through the same kernel) sees them. QEMU's ATA emulation
// has no automatic off-line switch (SMART data byte 367 = 19h), so the
// choice of each drive ends in the refusal; the state itself, byte 362,
// kestrow --status reads as smartctl -c does, before and after smartctl
// turns it off. This PC boots a guest of its own.
//
// The guest loads ahci, sd_mod, xhci_pci and usb_storage. The disks are
// listed as 5) sda and 6) sdb after five silent slots (the legacy four and
// the rig's empty ISA controller at 100h); the stick is not listed, and no
// error line is written. smartctl from smartmontools is copied into the
// guest with its libraries only when this machine has it. kestrow --status
// sda --json (and sdb) reports byte 362 and "Auto Offline Data Collection"
// as smartctl -c does: at power-on 82h, enabled; after smartctl -S off
// /dev/sda, 02h on sda, which QEMU cannot set back, and sdb still 82h.
#include <cstdlib>
#include <regex>

#include "ahci_pc.h"
#include "drive_list.h"
#include "e2e_guest.h"
#include "shown_document.h"

namespace {

constexpr double RunSeconds = 90;

const char* const SdaRow = "\\7\\ 5) \\14\\sda\\2\\. \\15\\KESTROW AHCI DISK 1\\2\\ (\\14\\KSN-AHCI-0001\\2\\)";
const char* const SdbRow = "\\7\\ 6) \\14\\sdb\\2\\. \\15\\KESTROW AHCI DISK 2\\2\\ (\\14\\KSN-AHCI-0002\\2\\)";

class E2eKernelDrives : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    if (!TheGuest.Has("kestrow") || !Pc.Boot(PcBootError, AhciPc())) return;
    std::printf("[ guest    ] the q35 PC booted in %.1f s\n", Pc.BootSeconds());
    StepResult r = Pc.Run(LoadKernelDiskDrivers, RunSeconds);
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

// The four legacy slots (no controller there) and 100h (the rig's ISA IDE
// controller, with no disk on this PC) are silent, each for its 33-tick
// time-out; then sda and sdb come through the kernel as 5 and 6;
// the stick, which answers ILLEGAL REQUEST, is left out without a word.
TEST_F(E2eKernelDrives, AhciDisksListedTheStickLeftOut) {
  StepResult r = Pc.Run("sh -c \"printf '99\\r' | time -f 'probe took %e s' kestrow\"", RunSeconds);
  ASSERT_TRUE(r.Finished) << r.Shown.Dump();
  ExpectRows(r.Shown, 2, {PleaseWait, SdaRow, SdbRow});
  EXPECT_EQ(r.Exit, 0);
  EXPECT_EQ(r.Shown.FindLine("sdc"), "") << r.Shown.Dump();
  EXPECT_EQ(r.Shown.FindLine("kestrow: "), "") << r.Shown.Dump();
  // ahci drives the AHCI controller and its disks are listed: it is not named.
  EXPECT_EQ(r.Shown.FindLine("00:1f.2"), "") << r.Shown.Dump();
  std::smatch m;
  const std::string line = r.Shown.FindLine("probe took ");
  ASSERT_TRUE(std::regex_search(line, m, std::regex("probe took ([0-9.]+) s"))) << r.Shown.Dump();
  std::printf("[ probe    ] q35, 5 silent slots, 2 AHCI disks, a USB stick: %s s\n", m[1].str().c_str());
  ExpectSectorZero(Pc, "/dev/sdc", StickMark);
  // Asked for by its name, the stick is no drive either.
  StepResult stick = Pc.Run("kestrow --status /dev/sdc", RunSeconds);
  ASSERT_TRUE(stick.Finished) << stick.Shown.Dump();
  EXPECT_EQ(stick.Shown.FindLine("sdc"), "sdc: not-found: Invalid selection !") << stick.Shown.Dump();
  EXPECT_EQ(stick.Exit, 163);
}

// Each drive, chosen, gets its SMART data read through the kernel and ends
// in the refusal QEMU's byte 367 calls for.
TEST_F(E2eKernelDrives, EachDriveEndsInTheRefusal) {
  for (const char* number : {"5", "6"}) {
    SCOPED_TRACE(number);
    StepResult r = Pc.Run(std::string("sh -c \"printf '") + number + "\\r' | kestrow\"", RunSeconds);
    ASSERT_TRUE(r.Finished) << r.Shown.Dump();
    // The refusal is the run's last line: the step's exit line follows it.
    ExpectRows(r.Shown, 0, {Banner, "", PleaseWait, SdaRow, SdbRow, "", PromptWith(number).c_str(), "", Refusal});
    EXPECT_EQ(r.Shown.Find("]"), 9) << r.Shown.Dump();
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

// smartctl's line "NAME:   value" of a run's screen, the value alone.
std::string SmartctlValue(const Screen& shown, const std::string& name) {
  const std::string line = shown.FindLine(name + ":");
  const size_t value = line.find_first_not_of(' ', line.find(':') + 1);
  return value == std::string::npos ? "" : line.substr(value);
}

// Two runs at once: the first, waiting at its drive prompt, holds the run
// lock, and a second started then is refused at once, with the lock's line
// and exit code 165, before it sends a command. The first, answered
// afterwards, shows the drive as smartctl reads it: its model and serial,
// and no automatic off-line switch.
TEST_F(E2eKernelDrives, ASecondRunIsRefusedWhileTheFirstHoldsTheLock) {
  Pc.Start("sh -c \"when-waiting kestrow sh -c 'kestrow --status sda 2>/tmp/second' & exec kestrow\"");
  Screen s;
  ASSERT_TRUE(Pc.WaitFor("[when-waiting: exit ", RunSeconds, &s)) << s.Dump();
  EXPECT_NE(s.FindLine("[when-waiting: exit 165]"), "") << s.Dump();
  Pc.TypeLine("5");
  StepResult first = Pc.Finish(RunSeconds);
  ASSERT_TRUE(first.Finished) << first.Shown.Dump();
  ExpectRows(first.Shown, 0, {Banner, "", PleaseWait, SdaRow, SdbRow, "", PromptWith("5").c_str(), "", Refusal});
  EXPECT_EQ(first.Exit, 0);
  StepResult second = Pc.Run("cat /tmp/second", RunSeconds);
  ASSERT_TRUE(second.Finished) << second.Shown.Dump();
  EXPECT_EQ(second.Shown.FindLine("kestrow: "),
            "kestrow: another Kestrow run holds the lock /run/lock/kestrow.lock; start this one when that run has "
            "ended")
      << second.Shown.Dump();

  if (std::system("command -v smartctl >/dev/null") != 0) GTEST_SKIP() << "smartctl is not installed (smartmontools)";
  StepResult oracle = Pc.Run("sh -c \"smartctl -i -c /dev/sda | grep -E 'Model|Serial|Auto Offline'\"", RunSeconds);
  ASSERT_TRUE(oracle.Finished) << oracle.Shown.Dump();
  const std::string model = SmartctlValue(oracle.Shown, "Device Model"),
                    serial = SmartctlValue(oracle.Shown, "Serial Number");
  ASSERT_FALSE(model.empty() || serial.empty()) << oracle.Shown.Dump();
  EXPECT_EQ(first.Shown.Text(3), " 5) sda. " + model + " (" + serial + ")") << first.Shown.Dump();
  EXPECT_NE(oracle.Shown.FindLine("No Auto Offline data collection support."), "") << oracle.Shown.Dump();
}

// A system without /run (a rescue system, an initramfs): the run makes
// /run, the lock's folder /run/lock with mode 1777 (as distributions make
// it) and the empty lock file, and goes on.
TEST_F(E2eKernelDrives, ARunMakesTheLockFolderWhereThereIsNone) {
  StepResult r = Pc.Run(
      "sh -c \"rm -rf /run && kestrow --status sda >/dev/null && stat -c '%A %U %s' /run/lock /run/lock/kestrow.lock "
      "&& "
      "stat -c '%A %U' /run\"",
      RunSeconds);
  ASSERT_TRUE(r.Finished) << r.Shown.Dump();
  EXPECT_EQ(r.Exit, 0) << r.Shown.Dump();
  EXPECT_EQ(r.Shown.Text(1), "-rw-r--r-- root 0") << r.Shown.Dump();
  EXPECT_EQ(r.Shown.Text(0).substr(0, 16), "drwxrwxrwt root ") << r.Shown.Dump();
  EXPECT_EQ(r.Shown.Text(2), "drwxr-xr-x root") << r.Shown.Dump();
}

// What smartctl -c says of a disk's automatic off-line data collection:
// the status byte (SMART data byte 362) it prints in its line "Offline data
// collection status:  (0x82)", and "Enabled" or "Disabled" from its line
// "Auto Offline Data Collection: Enabled.".
struct SmartctlOffline {
  int StatusByte = -1;
  std::string State;
};

SmartctlOffline SmartctlReads(Guest& pc, const std::string& disk) {
  StepResult r =
      pc.Run("sh -c \"smartctl -c /dev/" + disk + " | grep -E 'collection status|Auto Offline Data'\"", RunSeconds);
  SmartctlOffline read;
  std::smatch m;
  const std::string status = r.Shown.FindLine("Offline data collection status:");
  if (std::regex_search(status, m, std::regex("\\(0x([0-9a-f]{2})\\)"))) read.StatusByte = std::stoi(m[1], nullptr, 16);
  const std::string state = r.Shown.FindLine("Auto Offline Data Collection: ");
  if (std::regex_search(state, m, std::regex("Collection: (Enabled|Disabled)\\."))) read.State = m[1];
  EXPECT_TRUE(r.Finished && r.Exit == 0) << r.Shown.Dump();
  return read;
}

// kestrow --status by kernel name reports the state smartctl reads: at
// power-on QEMU's byte 362 is 82h (enabled); smartctl -S off clears its
// bit 7 on sda alone (QEMU ties it to SMART ATTRIBUTE AUTOSAVE), so sda
// reads disabled and sdb still enabled. Last of this PC's checks: the
// state it leaves cannot be set back.
TEST_F(E2eKernelDrives, StatusByNameReadsTheStateSmartctlReads) {
  if (std::system("command -v smartctl >/dev/null") != 0) GTEST_SKIP() << "smartctl is not installed (smartmontools)";
  struct Phase {
    const char* Step;  // run before the disks are read; nullptr at power-on
    bool SdaEnabled;
  } phases[] = {{nullptr, true}, {"smartctl -S off /dev/sda", false}};
  for (const Phase& phase : phases) {
    SCOPED_TRACE(phase.Step ? phase.Step : "power-on");
    if (phase.Step) {
      StepResult r = Pc.Run(phase.Step, RunSeconds);
      ASSERT_TRUE(r.Finished && r.Exit == 0) << r.Shown.Dump();
    }
    for (const GuestDisk& disk : AhciPc().Disks) {
      if (!disk.Device.empty()) continue;
      const std::string name = disk.Bus == "ide.0" ? "sda" : "sdb";
      SCOPED_TRACE(name);
      const bool enabled = name == "sda" ? phase.SdaEnabled : true;
      const SmartctlOffline oracle = SmartctlReads(Pc, name);
      EXPECT_EQ(oracle.State, enabled ? "Enabled" : "Disabled");
      EXPECT_EQ(oracle.StatusByte, enabled ? 0x82 : 0x02);

      StepResult r = Pc.Run("json-on-screen kestrow --status " + name + " --json", RunSeconds);
      ASSERT_TRUE(r.Finished) << r.Shown.Dump();
      EXPECT_EQ(r.Exit, 0) << r.Shown.Dump();
      const nlohmann::json doc = ShownDocument(r.Shown);
      ASSERT_TRUE(doc.is_object() && doc["drives"].size() == 1) << r.Shown.Dump();
      const nlohmann::json& d = doc["drives"][0];
      EXPECT_EQ(d["device"]["name"], "/dev/" + name);
      EXPECT_EQ(d["model_name"], disk.Model);
      EXPECT_EQ(d["serial_number"], disk.Serial);
      EXPECT_EQ(d["outcome"], "read");
      EXPECT_EQ(d["ata_smart_data"]["offline_data_collection"]["status"]["value"], oracle.StatusByte);
      EXPECT_EQ(d["auto_offline"]["supported"], false);
      EXPECT_EQ(d["auto_offline"]["enabled"], oracle.State == "Enabled") << doc.dump(2);

      // The plain line says the same for people.
      StepResult plain = Pc.Run("kestrow --status " + name, RunSeconds);
      ASSERT_TRUE(plain.Finished) << plain.Shown.Dump();
      EXPECT_EQ(plain.Shown.FindLine(name + ". "),
                name + ". " + disk.Model + " (" + disk.Serial + "): read: Automatic Off-line Data Collection is " +
                    (enabled ? "enabled" : "disabled") + " (cannot switch; SMART was enabled)")
          << plain.Shown.Dump();
      EXPECT_EQ(plain.Exit, 0);
    }
  }
}

// Without ahci the disks on the AHCI controller are out of reach: the probe
// ends in "No IDE drives found" and names the controller, with what to do.
// ahci is loaded again afterwards.
TEST_F(E2eKernelDrives, WithoutAhciTheControllerIsNamed) {
  StepResult unload = Pc.Run("sh -c 'rmmod ahci && sleep 1 && ! ls /sys/block/sda'", RunSeconds);
  ASSERT_TRUE(unload.Finished && unload.Exit == 0) << unload.Shown.Dump();
  StepResult r = Pc.Run("kestrow", RunSeconds);
  StepResult reload =
      Pc.Run("sh -c 'cd /lib/modules/kestrow && insmod ahci.ko && sleep 3 && ls /sys/block/sda'", RunSeconds);
  ASSERT_TRUE(r.Finished) << r.Shown.Dump();
  EXPECT_EQ(r.Exit, 0);
  const int row = r.Shown.Find("00:1f.2");
  ASSERT_GE(row, 1) << r.Shown.Dump();
  // Two rows that fit the PC's 80-column screen, the second indented (a
  // blank shows no colour on the guest's screen).
  EXPECT_EQ(r.Shown.Markup(row - 1), "\\12\\No IDE drives found") << r.Shown.Dump();
  EXPECT_EQ(r.Shown.Markup(row), "\\14\\00:1f.2 8086:2922 \\15\\AHCI controller\\2\\: \\12\\not driven by ahci:")
      << r.Shown.Dump();
  EXPECT_EQ(r.Shown.Markup(row + 1),
            "    \\12\\set the SATA mode to IDE/Compatible in the firmware setup, or load ahci")
      << r.Shown.Dump();
  EXPECT_TRUE(reload.Finished && reload.Exit == 0) << reload.Shown.Dump();
}

}  // namespace
