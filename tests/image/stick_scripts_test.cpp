// The boot image's scripts that write to a USB stick, on a fake PC
// (fake_pc.h): which FAT file system they take, which they never mount,
// what they write there and say, and what they leave loaded.
#include <gtest/gtest.h>

#include <iterator>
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

// The docked drive's disk sdb and a stick sdc, both with a FAT file system
// marked KESTROW.
FakePc PcWithADockAndAStick() {
  FakePc pc;
  pc.Machine(DockedDrive);
  pc.Disk("sdb", DiskBus::Usb);
  pc.Fat("sdb1", {"KESTROW", {}});
  pc.Disk("sdc", DiskBus::Usb);
  pc.Fat("sdc1", {"KESTROW", {}});
  return pc;
}

bool Mentions(const Lines& mounts, const std::string& disk) {
  for (const std::string& m : mounts)
    if (m.find(" " + disk) != std::string::npos) return true;
  return false;
}

TEST_F(StickScripts, TheReportNeverGoesOntoADriveInAUsbDockThatTheRunListed) {
  FakePc pc = PcWithADockAndAStick();
  const Spawned run = pc.Run(RunThenReport);
  EXPECT_EQ(run.ExitCode, 0);
  EXPECT_EQ(run.Out, "The report went to KESTROW/REPORTS/REPORT1.JSON on the USB stick (/dev/sdc1).\n");
  EXPECT_FALSE(Mentions(pc.Mounts(), "sdb")) << testing::PrintToString(pc.Mounts());
  EXPECT_NE(pc.FatFile("sdc1", "KESTROW/REPORTS/REPORT1.JSON").find("\"DOCKED DISK\""), std::string::npos);
  EXPECT_EQ(pc.FatFolder("sdb1", ""), Lines{});
  EXPECT_EQ(pc.Modules(), StartModules);
}

TEST_F(StickScripts, TheCaptureNeverGoesOntoADriveInAUsbDockThatKestrowLists) {
  FakePc pc = PcWithADockAndAStick();
  const Spawned run = pc.Run("capture-to-stick");
  EXPECT_EQ(run.ExitCode, 0);
  EXPECT_EQ(run.Out,
            "Loading the FAT drivers...\n"
            "Looking for a USB stick marked for Kestrow (up to 15 s)...\n"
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

const char* const Uuid = "1b4e28ba-2fa1-11d2-883f-0016d3cca427";

// A PC whose firmware names it by its DMI UUID, with a stick (sdc1) marked
// by its label that holds an earlier report of the PC, in that much room.
FakePc PcWithEarlierReport(int roomKib) {
  FakePc pc;
  pc.File("/sys/class/dmi/id/product_uuid", "1B4E28BA-2FA1-11D2-883F-0016D3CCA427\n");
  pc.Disk("sdc", DiskBus::Usb);
  pc.Fat("sdc1", {"KESTROW", {{std::string("KESTROW/REPORTS/") + Uuid + ".JSON", std::string(1524, 'x')}}, roomKib});
  return pc;
}

// Four port drives and three kernel drives: a document of some 5 KB, two
// pages of a tmpfs.
const char* const SevenDrives = R"({ "channels": [
    { "base": "1F0h", "drives": [ { "unit": 0, "model": "DISK 1" }, { "unit": 1, "model": "DISK 2" } ] },
    { "base": "170h", "drives": [ { "unit": 0, "model": "DISK 3" }, { "unit": 1, "model": "DISK 4" } ] } ],
  "kernel_disks": [ { "name": "sda", "drive": { "model": "DISK 5" } }, { "name": "sdd", "drive": { "model": "DISK 6" } },
    { "name": "sde", "drive": { "model": "DISK 7" } } ] })";

// The label as Windows and mtools write it, in the root folder, and as
// mkfs.vfat writes it, in both places; each FAT size.
TEST_F(StickScripts, TheVolumeLabelIsReadFromTheRootFolderElseTheBootSector) {
  const struct {
    const char* Name;
    std::string Make;  // a shell command that makes the image $1
    std::string Label;
  } cases[] = {
      {"FAT12", "mkfs.vfat -C $1 1440 -n KESTROW", "KESTROW"},
      {"FAT16, in small letters", "mkfs.vfat -C $1 20000 -F 16 -n kestrow", "kestrow"},
      {"FAT32", "mkfs.vfat -C $1 40000 -F 32 -n KESTROW", "KESTROW"},
      // FAT32's boot sector keeps its label at byte 71, FAT12's at 43.
      {"FAT32, in the root folder alone",
       "mkfs.vfat -C $1 40000 -F 32 -n KESTROW && printf 'NO NAME    ' | dd of=$1 bs=1 seek=71 conv=notrunc",
       "KESTROW"},
      {"in the boot sector alone",
       "mkfs.vfat -C $1 1440 && printf 'KESTROW    ' | dd of=$1 bs=1 seek=43 conv=notrunc",
       "KESTROW"},
      {"after a long file name's entries",
       "mkfs.vfat -C $1 1440 && echo x > $1.txt && mcopy -i $1 $1.txt '::A long file name.txt' && mlabel -i $1 "
       "::KESTROW",
       "KESTROW"},
      {"cleared by mlabel", "mkfs.vfat -C $1 1440 -n KESTROW && mlabel -c -i $1 ::", ""},
      {"none", "mkfs.vfat -C $1 1440", ""},
      {"another", "mkfs.vfat -C $1 1440 -n TECHSTICK", "TECHSTICK"},
      {"no FAT", "head -c 65536 /dev/zero > $1", ""},
  };
  FakePc pc;
  std::string command = ". /lib/kestrow/usb-stick";
  for (size_t i = 0; i < std::size(cases); ++i) {
    const std::string image = "/dev/fat" + std::to_string(i);
    ASSERT_EQ(Spawn("/", "sh", {"-c", cases[i].Make + " >/dev/null 2>&1", "sh", pc.HostPath(image)}).ExitCode, 0)
        << cases[i].Name;
    command += "; echo \"[$(fat_label " + image + ")]\"";
  }
  const Spawned run = pc.Run(command);
  std::string expected;
  for (const auto& c : cases) expected += "[" + c.Label + "]\n";
  EXPECT_EQ(run.Out, expected);
}

TEST_F(StickScripts, AnUnmarkedFatFileSystemIsOnlyLookedAtAndSaysSo) {
  FakePc pc;
  // A USB disk the run did not list (an adapter it cannot reach, or an
  // IDENTIFY that failed), as old DOS and Windows disks are: FAT.
  pc.Disk("sdd", DiskBus::Usb);
  pc.Fat("sdd1", {"DOS622", {{"COMMAND.COM", "MZ"}}});
  const Spawned run = pc.Run(RunThenReport);
  EXPECT_EQ(run.ExitCode, 0);
  EXPECT_EQ(run.Out,
            "No report on a USB stick: /dev/sdd1 is not marked for Kestrow; to take reports, give it the volume label "
            "KESTROW, or a folder KESTROW at its root.\n");
  EXPECT_EQ(pc.Mounts(), Lines{"ro sdd1"});
  EXPECT_EQ(pc.FatFolder("sdd1", ""), Lines{"COMMAND.COM"});
  EXPECT_EQ(pc.Modules(), StartModules);
}

TEST_F(StickScripts, AStickMarkedByItsLabelOrAKestrowFolderTakesTheReport) {
  const struct {
    const char* Name;
    std::string Fat;  // the partition, or the whole disk
    FatVolume Volume;
  } cases[] = {
      {"the label, in both places", "sdc1", {"KESTROW", {}}},
      {"the label, in the root folder alone", "sdc1", {"KESTROW", {}, 1024, true}},
      {"the label in small letters", "sdc1", {"kestrow", {}}},
      {"a folder KESTROW", "sdc1", {"TECHSTICK", {{"KESTROW/", ""}}}},
      {"the whole disk, without partitions", "sdc", {"KESTROW", {}}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Name);
    FakePc pc;
    pc.Disk("sdc", DiskBus::Usb);
    pc.Fat(c.Fat, c.Volume);
    const Spawned run = pc.Run(RunThenReport);
    EXPECT_EQ(run.ExitCode, 0);
    EXPECT_EQ(run.Out, "The report went to KESTROW/REPORTS/REPORT1.JSON on the USB stick (/dev/" + c.Fat + ").\n");
    EXPECT_EQ(pc.Mounts(), (Lines{"ro " + c.Fat, "rw " + c.Fat}));
    EXPECT_EQ(pc.FatFile(c.Fat, "KESTROW/REPORTS/REPORT1.JSON"), pc.Read("/tmp/kestrow.json"));
  }
}

// A marked FAT file system on the PC's own AHCI disk (an EFI System
// Partition) or on the Kestrow stick (it holds an ISO image) is never
// mounted.
TEST_F(StickScripts, NeitherThePcsOwnDiskNorTheKestrowStickIsMounted) {
  FakePc pc;
  pc.Disk("sda", DiskBus::Ahci);
  pc.Fat("sda1", {"KESTROW", {}});
  pc.Disk("sdb", DiskBus::Usb);
  pc.IsoImage("sdb");
  pc.Fat("sdb2", {"KESTROW", {}});
  const Spawned run = pc.Run(RunThenReport);
  EXPECT_EQ(run.ExitCode, 0);
  EXPECT_EQ(run.Out, "");
  EXPECT_EQ(pc.Mounts(), Lines{});
}

TEST_F(StickScripts, AReportThatDoesNotFitLeavesTheEarlierOneWhole) {
  FakePc pc = PcWithEarlierReport(8);
  pc.Machine(SevenDrives);
  const Spawned run = pc.Run(RunThenReport);
  EXPECT_EQ(run.ExitCode, 1);
  EXPECT_EQ(run.Out,
            std::string("The report could not be written to KESTROW/REPORTS/") + Uuid +
                ".JSON on the USB stick (/dev/sdc1): No space left on device; the report there before stays "
                "as it was.\n");
  EXPECT_GT(pc.Read("/tmp/kestrow.json").size(), 4096u);
  EXPECT_EQ(pc.FatFolder("sdc1", "KESTROW/REPORTS"), Lines{std::string(Uuid) + ".JSON"});
  EXPECT_EQ(pc.FatFile("sdc1", std::string("KESTROW/REPORTS/") + Uuid + ".JSON"), std::string(1524, 'x'));
  EXPECT_EQ(pc.Modules(), StartModules);
}

TEST_F(StickScripts, ARunAgainReplacesThePcsReportWhole) {
  FakePc pc = PcWithEarlierReport(1024);
  pc.Machine(SevenDrives);
  const Spawned run = pc.Run(RunThenReport);
  EXPECT_EQ(run.ExitCode, 0);
  EXPECT_EQ(run.Out,
            std::string("The report went to KESTROW/REPORTS/") + Uuid + ".JSON on the USB stick (/dev/sdc1).\n");
  EXPECT_EQ(pc.FatFolder("sdc1", "KESTROW/REPORTS"), Lines{std::string(Uuid) + ".JSON"});
  EXPECT_EQ(pc.FatFile("sdc1", std::string("KESTROW/REPORTS/") + Uuid + ".JSON"), pc.Read("/tmp/kestrow.json"));
}

TEST_F(StickScripts, WithoutTheRunsListOfDisksNothingIsMounted) {
  FakePc pc;
  pc.Disk("sdc", DiskBus::Usb);
  pc.Fat("sdc1", {"KESTROW", {}});
  const Spawned run = pc.Run("echo '{}' > /tmp/kestrow.json; report-to-stick /tmp/kestrow.json");
  EXPECT_EQ(run.ExitCode, 1);
  EXPECT_EQ(run.Out,
            "kestrow-sim: /tmp/kestrow.json: not a document that --json writes: json_format_version: must be [1, n]: "
            "the layout this program writes and reads\n"
            "The run's document cannot be read: no report on a USB stick.\n");
  EXPECT_EQ(pc.Mounts(), Lines{});
}

TEST_F(StickScripts, TheCaptureLooksAtAnUnmarkedStickOnlyAndTakesTheMarkedOne) {
  FakePc pc;
  pc.Disk("sdc", DiskBus::Usb);
  pc.Fat("sdc1", {"TECHSTICK", {{"NOTES.TXT", "mine"}}});
  pc.Disk("sdd", DiskBus::Usb);
  pc.Fat("sdd1", {"", {{"KESTROW/CAPTURE1/QUINDAX.IDE", "earlier"}}});
  const Spawned run = pc.Run("capture-to-stick");
  EXPECT_EQ(run.ExitCode, 0);
  EXPECT_NE(run.Out.find("The capture went to KESTROW/CAPTURE2/QUINDAX.IDE on the USB stick (/dev/sdd1).\n"),
            std::string::npos)
      << run.Out;
  EXPECT_EQ(pc.Mounts(), (Lines{"ro sdc1", "ro sdd1", "rw sdd1"}));
  EXPECT_EQ(pc.FatFolder("sdc1", ""), Lines{"NOTES.TXT"});
  EXPECT_EQ(pc.FatFile("sdd1", "KESTROW/CAPTURE2/QUINDAX.IDE"), "captured\n");
}

}  // namespace
