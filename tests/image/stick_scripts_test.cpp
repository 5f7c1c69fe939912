// The boot image's scripts that write to a USB stick, on a fake PC
// (fake_pc.h): which FAT file system they take, which they never mount,
// what they write there and say, and what they leave loaded.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "fake_pc.h"

namespace {

using Lines = std::vector<std::string>;

class StickScripts : public ::testing::Test {
 protected:
  void SetUp() override {
    const std::string why = FakePc::CannotRun();
    if (!why.empty()) GTEST_SKIP() << why;
  }
};

// A disk in a USB dock with an ATA drive behind it, which the run lists.
const char* const DockedDrive =
    R"({ "channels": [], "kernel_disks": [ { "name": "sdb", "bus": "usb",
         "drive": { "model": "DOCKED DISK", "serial": "USB1" } } ] })";

// The unattended run's document, then the report onto the stick.
const char* const RunThenReport =
    "kestrow --offline on all --json > /tmp/kestrow.json; report-to-stick /tmp/kestrow.json";

bool Mentions(const Lines& mounts, const std::string& disk) {
  for (const std::string& m : mounts)
    if (m.find(" " + disk) != std::string::npos) return true;
  return false;
}

TEST_F(StickScripts, TheReportNeverGoesOntoADriveInAUsbDockThatTheRunListed) {
  FakePc pc;
  pc.Machine(DockedDrive);
  pc.Disk("sdb", DiskBus::Usb);
  pc.Fat("sdb1", {"KESTROW", {}});
  pc.Disk("sdc", DiskBus::Usb);
  pc.Fat("sdc1", {"KESTROW", {}});
  const Spawned run = pc.Run(RunThenReport);
  EXPECT_EQ(run.ExitCode, 0);
  EXPECT_EQ(run.Out, "The report went to KESTROW/REPORTS/REPORT1.JSON on the USB stick (/dev/sdc1).\n");
  EXPECT_FALSE(Mentions(pc.Mounts(), "sdb")) << testing::PrintToString(pc.Mounts());
  EXPECT_NE(pc.FatFile("sdc1", "KESTROW/REPORTS/REPORT1.JSON").find("\"DOCKED DISK\""), std::string::npos);
  EXPECT_EQ(pc.FatFolder("sdb1", ""), Lines{});
  EXPECT_EQ(pc.Modules(), StartModules);
}

TEST_F(StickScripts, TheCaptureNeverGoesOntoADriveInAUsbDockThatKestrowLists) {
  FakePc pc;
  pc.Machine(DockedDrive);
  pc.Disk("sdb", DiskBus::Usb);
  pc.Fat("sdb1", {"KESTROW", {}});
  pc.Disk("sdc", DiskBus::Usb);
  pc.Fat("sdc1", {"KESTROW", {}});
  const Spawned run = pc.Run("capture-to-stick");
  EXPECT_EQ(run.ExitCode, 0);
  EXPECT_EQ(run.Out,
            "Loading the FAT drivers...\n"
            "Looking for a USB stick with a FAT partition (up to 15 s)...\n"
            "Capturing onto /dev/sdc1, folder KESTROW/CAPTURE1:\n"
            "Captured 1 drive into QUINDAX.IDE.\n"
            "The capture went to KESTROW/CAPTURE1/QUINDAX.IDE on the USB stick (/dev/sdc1).\n"
            "Take the stick out; on another computer run kestrow-replay in that folder.\n");
  EXPECT_FALSE(Mentions(pc.Mounts(), "sdb")) << testing::PrintToString(pc.Mounts());
  EXPECT_EQ(pc.FatFile("sdc1", "KESTROW/CAPTURE1/QUINDAX.IDE"), "captured\n");
  EXPECT_EQ(pc.Modules(), StartModules);
}

// A stick whose disk never comes: the report waits for it, and a signal
// then ends the wait with the drivers it loaded unloaded again.
TEST_F(StickScripts, AReportInterruptedWhileItWaitsLeavesNoDriverLoaded) {
  FakePc pc;
  pc.StorageInterfaceAlone();
  const Spawned run = pc.Run(
      "kestrow --status all --json > /tmp/kestrow.json; report-to-stick /tmp/kestrow.json & pid=$!; n=0; "
      "until grep -q '^vfat ' /proc/modules || [ $n -ge 400 ]; do n=$((n + 1)); sleep 0.05; done; "
      "kill -TERM $pid; wait $pid; echo \"exit $?\"");
  EXPECT_EQ(run.Out, "The report onto a USB stick was interrupted.\nexit 130\n") << run.Err;
  EXPECT_EQ(pc.Modules(), StartModules);
  EXPECT_EQ(pc.Mounts(), Lines{});
}

}  // namespace
