// The boot image written to a USB stick, on a BIOS PC without a PS/2
// controller: every key comes from a USB keyboard. A second USB stick, FAT
// on its first partition, takes a capture from the menu, after one that
// Ctrl+C ended; afterwards only the drivers loaded at start are. The
// stick swapped for a read-only one takes no capture. After power off,
// kestrow-replay on this machine lists the captured drives from the stick.
// One boot; the tests run in this order.
//
// Both sticks are usb-storage on qemu-xhci, on a PC without the i8042
// (-machine pc,i8042=off), in from the start: the first run waits for
// their disks, which come a second after usb-storage (its delay_use), and
// names both after the list, as no ATA drives. The capture stick is FAT16; after the capture
// that Ctrl+C ended the screen says so and the shell shows the stick
// unmounted. The swap goes through the monitor (device_del, blockdev-add
// read-only, device_add), and the capture then stops at the folder it
// cannot make. After power off mtools takes KESTROW/CAPTURE1/QUINDAX.IDE
// off the stick's image for kestrow-replay.
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <regex>

#include "capture_stick.h"
#include "image_scenario.h"

namespace {

const char* const CaptureFolder = "KESTROW/CAPTURE1";

class ImageBiosUsb : public ImageBoot<ImageBiosUsb> {
 protected:
  static void SetUpTestSuite() {
    Folder = Pc::Folder("image-bios-usb", BootError_);
    if (Folder.empty() || !MakeCaptureStick(Folder + "/capture-stick.img", BootError_) ||
        !MakeCaptureStick(Folder + "/read-only-stick.img", BootError_))
      return;
    if (!ThePc.Start(
            Folder, {Firmware::Bios, BootFrom::UsbStick, Keyboard::UsbOnly, Folder + "/capture-stick.img"}, BootError_))
      return;
    if (!ThePc.WaitForText(DrivePrompt, BootSeconds, &FirstScreen))
      BootError_ = "no drive prompt within the boot time; the screen shows:\n" + FirstScreen.Dump();
    else
      std::printf("[ image    ] BIOS, USB stick: drive prompt %.1f s after QEMU started\n", ThePc.Seconds());
  }

  static inline std::string Folder;
};

TEST_F(ImageBiosUsb, TheUsbKeyboardChoosesTheDiskAtPort100h) {
  // The secondary channel is empty: slots 3 and 4 are silent. Both sticks,
  // in at boot, are named after the list: the first run waited for their
  // disks.
  const std::string sda = UsbStickNote("sda", QemuUsbStorageId), sdb = UsbStickNote("sdb", QemuUsbStorageId);
  ExpectRows(FirstScreen,
             0,
             {Banner,
              "",
              PleaseWait,
              Slot1,
              Slot2,
              Slot5,
              sda.c_str(),
              UsbStickNoteEnd,
              sdb.c_str(),
              UsbStickNoteEnd,
              "",
              Prompt,
              ""});
  ThePc.Type("5\r");
  Screen s;
  ASSERT_TRUE(ThePc.WaitForText(MenuPrompt, RunSeconds, &s)) << s.Dump();
  ExpectRows(s, 11, {PromptWith("5").c_str(), "", Refusal});
  EXPECT_TRUE(ThePc.WaitForSerial(EndLine("kestrow", 0), 5)) << ThePc.Serial();
}

TEST_F(ImageBiosUsb, CtrlCDuringTheCaptureLeavesTheStickUnmountedAndTheDriversUnloaded) {
  ThePc.Type("2");
  Screen s;
  ASSERT_TRUE(ThePc.WaitForText("Capturing onto /dev/sd", RunSeconds, &s)) << s.Dump();
  ThePc.Key("ctrl-c");
  ASSERT_TRUE(ThePc.WaitForText([](const Screen& s) { return s.Find(MenuPrompt) > 0; }, RunSeconds, &s)) << s.Dump();
  int row = s.Find("The capture was interrupted");
  ASSERT_NE(row, -1) << s.Dump();
  // The terminal echoes the ^C after it has sent the signal: on a busy PC
  // after the new line the script writes for it.
  std::string said = s.Text(row);
  if (said.rfind("^C", 0) == 0) said.erase(0, 2);
  EXPECT_EQ(said, "The capture was interrupted: nothing was captured.") << s.Dump();
  static const std::regex unmounted(R"(^The USB stick \(/dev/sd[a-z][0-9]*\) is unmounted and may be taken out\.$)");
  EXPECT_TRUE(std::regex_match(s.Text(row + 1), unmounted)) << s.Dump();
  EXPECT_EQ(s.Text(row + 2), "The FAT drivers are unloaded.") << s.Dump();
  EXPECT_TRUE(MenuDrawnFrom(s, row + 4)) << s.Dump();
  EXPECT_TRUE(ThePc.WaitForSerial(EndLine("kestrow-capture", 130), 5)) << ThePc.Serial();

  ThePc.Type("3");
  ASSERT_TRUE(ThePc.WaitForText(ShellPrompt, RunSeconds, &s)) << s.Dump();
  std::string out;
  ASSERT_TRUE(ShellOutput(ThePc, "grep -c /mnt /proc/mounts", out, s)) << s.Dump();
  EXPECT_EQ(out, "0") << s.Dump();
  ASSERT_TRUE(ShellOutput(ThePc, ListModules, out, s)) << s.Dump();
  EXPECT_EQ(out, StartModules) << s.Dump();
  ThePc.Type("exit\r");
  ASSERT_TRUE(ThePc.WaitForText(MenuPrompt, RunSeconds, &s)) << s.Dump();
}

// The interrupted capture left no folder: this one is the first.
TEST_F(ImageBiosUsb, CaptureGoesToTheFatStickNotToTheBootStick) {
  Screen s;
  // The capture has the screen to itself; the menu comes back after it.
  ASSERT_TRUE(CaptureFromTheMenu(ThePc, s)) << s.Dump();
  // The summary's end, the primary's slave left out, wraps to the next row.
  EXPECT_NE(s.Find("Captured 2 drives into QUINDAX.IDE: 497 records, 820547 bytes; not captured: "), -1) << s.Dump();
  int went = s.Find("The capture went to");
  ASSERT_NE(went, -1) << s.Dump();
  EXPECT_EQ(s.Text(went).rfind(
                std::string("The capture went to ") + CaptureFolder + "/QUINDAX.IDE on the USB stick (/dev/sd", 0),
            0u)
      << s.Dump();
  EXPECT_EQ(KernelMessageRow(s), -1) << s.Dump();
  EXPECT_TRUE(ThePc.WaitForSerial(EndLine("kestrow-capture", 0), 5)) << ThePc.Serial();
}

TEST_F(ImageBiosUsb, AfterTheCaptureOnlyTheDriversLoadedAtStartAreLoaded) {
  ThePc.Type("3");
  Screen s;
  ASSERT_TRUE(ThePc.WaitForText(ShellPrompt, RunSeconds, &s)) << s.Dump();
  std::string out;
  ASSERT_TRUE(ShellOutput(ThePc, ListModules, out, s)) << s.Dump();
  EXPECT_EQ(out, StartModules) << s.Dump();
  ThePc.Type("exit\r");
  ASSERT_TRUE(ThePc.WaitForText(MenuPrompt, RunSeconds, &s)) << s.Dump();
}

// The stick swapped for a write-protected one: the capture stops at the
// folder it cannot make, says why, and runs no kestrow-capture.
TEST_F(ImageBiosUsb, AReadOnlyStickStopsTheCaptureAtItsFolder) {
  std::string error;
  ASSERT_TRUE(ThePc.UnplugCaptureStick(error)) << error;
  ASSERT_TRUE(ThePc.PlugCaptureStick(Folder + "/read-only-stick.img", true, error)) << error;
  Screen s;
  ASSERT_TRUE(CaptureFromTheMenu(ThePc, s)) << s.Dump();
  static const std::regex stopped(
      R"(^The folder KESTROW cannot be made on the USB stick \(/dev/sd[a-z][0-9]*\): Read-only file system\. )"
      R"(Nothing was captured\.$)");
  int row = s.Find("The folder KESTROW");
  ASSERT_NE(row, -1) << s.Dump();
  EXPECT_TRUE(std::regex_match(JoinedRows(s, row, row + 1), stopped)) << s.Dump();
  EXPECT_EQ(s.Find("kestrow-capture ended"), -1) << s.Dump();
  EXPECT_TRUE(MenuDrawnFrom(s, row + 3)) << s.Dump();
  EXPECT_TRUE(ThePc.WaitForSerial(EndLine("kestrow-capture", 1), 5)) << ThePc.Serial();
}

TEST_F(ImageBiosUsb, PowerOffFromTheMenu) {
  ThePc.Type("4");
  EXPECT_TRUE(ThePc.WaitForPowerOff(RunSeconds)) << ThePc.TextScreen().Dump();
}

TEST_F(ImageBiosUsb, KestrowReplayHereListsTheDrivesCapturedThere) {
  ASSERT_FALSE(ThePc.Running()) << "the PC still runs: the stick is not safe to read";
  const char* bin = std::getenv("KESTROW_E2E_BIN");
  ASSERT_NE(bin, nullptr);
  std::string stick = StickPartition(Folder + "/capture-stick.img");
  std::string replay = Folder + "/replay";
  std::string out;
  ASSERT_EQ(RunProgram({"mkdir", "-p", replay}), 0);
  ASSERT_EQ(RunProgram({"mcopy", "-n", "-i", stick, std::string("::") + CaptureFolder + "/QUINDAX.IDE", replay}, &out),
            0)
      << "the capture is not on the stick's FAT partition: " << out;
  EXPECT_EQ(std::filesystem::file_size(replay + "/QUINDAX.IDE"), 820547u);
  ASSERT_EQ(RunProgram({"sh", "-c", "cd \"$1\" && printf '9\\r' | \"$2\"/kestrow-replay", "sh", replay, bin}, &out), 0)
      << out;
  // The legacy slots come first; the slot of port 100h comes after the
  // channels of this machine's PCI mass-storage controllers, if it has any.
  // Each line ends as the program ends it, in CR LF.
  for (const char* row : {"\n 1) 01F0h/0. KESTROW MASTER DISK (KSN-PM-0001)\r\n",
                          "\n 2) 01F0h/0. KESTROW MASTER DISK (KSN-PM-0001)\r\n",
                          ") 0100h/0. KESTROW ISA DISK 100H (KSN-ISA-0005)\r\n"})
    EXPECT_NE(out.find(row), std::string::npos) << row << "\n" << out;
}

}  // namespace
