// The boot image from a CD on a BIOS PC with a PS/2 keyboard: Kestrow on
// the VGA text screen, read cell by cell from video memory; the menu's run
// again with Ctrl+C; a run from the menu's shell on a screen cleared in
// another colour, which the program takes as its start-up attribute; the
// menu after its shell or Kestrow was killed; a capture onto a USB stick
// that speaks UAS; power off. One boot; the tests run in this order.
//
// Keys go in through the monitor's send-key; the screen is read with the
// monitor's xp /2000xh 0xb8000 (80x25 cells, character and attribute) and
// asserted cell by cell: the list on an otherwise blank screen, the UAS
// stick named after it (in at boot, so the first run waits for its disk),
// the refusal, the menu. Run again from the menu, Ctrl+C ends Kestrow with exit
// code 255, both ends on the serial line. On the screen the menu's shell
// cleared in brown on blue, the slot numbers and the typed answer take 16h,
// the attribute the program read from /dev/vcsa1 under the cursor. The
// menu comes back after its shell ends with kill -9 $$ (it reads keys again
// and runs Kestrow), and after a Kestrow killed in raw mode, drawn from the
// first column in grey on black. The UAS stick (usb-uas on qemu-xhci)
// holds the capture when the image is read after power off, which ends
// QEMU.
#include <filesystem>

#include "capture_stick.h"
#include "image_scenario.h"

namespace {

class ImageBiosCd : public ImageBoot<ImageBiosCd> {
 protected:
  static void SetUpTestSuite() {
    Folder = Pc::Folder("image-bios-cd", BootError_);
    PcSetup setup{Firmware::Bios, BootFrom::Cd, Keyboard::Ps2, Folder + "/uas-stick.img"};
    setup.captureStickProtocol = StickProtocol::Uas;
    if (Folder.empty() || !MakeCaptureStick(setup.captureStick, BootError_) || !ThePc.Start(Folder, setup, BootError_))
      return;
    if (!ThePc.WaitForText(DrivePrompt, BootSeconds, &FirstScreen))
      BootError_ = "no drive prompt within the boot time; the screen shows:\n" + FirstScreen.Dump();
    else
      std::printf("[ image    ] BIOS, CD: drive prompt %.1f s after QEMU started\n", ThePc.Seconds());
  }

  static inline std::string Folder;
};

// The UAS stick, in since the PC was switched on, is named after the list:
// the first run waited for its disk.
const std::string UasStickNote = UsbStickNote("sda", QemuUasId);

TEST_F(ImageBiosCd, TheDriveListFillsAnOtherwiseBlankTextScreen) {
  // Slots 3 and 4: the CD drive (it aborts IDENTIFY) and no drive.
  ExpectRows(
      FirstScreen, 0, {Banner, "", PleaseWait, Slot1, Slot2, Slot5, UasStickNote.c_str(), UsbStickNoteEnd, "", Prompt});
  // No kernel message anywhere.
  for (int row = 10; row < Screen::Rows; ++row) ExpectRows(FirstScreen, row, {""});
}

TEST_F(ImageBiosCd, ChoosingADiskShowsTheRefusalThenTheMenu) {
  ThePc.Type("1\r");
  Screen s;
  ASSERT_TRUE(ThePc.WaitForText(MenuPrompt, RunSeconds, &s)) << s.Dump();
  // The typed 1 is echoed in the start-up attribute: the screen was
  // cleared in grey on black.
  ExpectRows(s, 9, {PromptWith("1").c_str(), "", Refusal, "", "\\7\\Kestrow ended with exit code 0."});
  EXPECT_TRUE(ThePc.WaitForSerial(EndLine("kestrow", 0), 5)) << ThePc.Serial();
}

TEST_F(ImageBiosCd, RunAgainFromTheMenuAndCtrlCEndsItWith255) {
  ThePc.Type("1");
  Screen s;
  ASSERT_TRUE(ThePc.WaitForText(NewRunAtItsPrompt, RunSeconds, &s)) << s.Dump();
  ExpectRows(
      s, 0, {Banner, "", PleaseWait, Slot1, Slot2, Slot5, UasStickNote.c_str(), UsbStickNoteEnd, "", Prompt, ""});
  ThePc.Type("2");
  // Ctrl+C empties the keyboard: let the 2 reach the line editor first.
  ASSERT_TRUE(ThePc.WaitForText("exit): 2", RunSeconds, &s)) << s.Dump();
  ThePc.Key("ctrl-c");
  ASSERT_TRUE(ThePc.WaitForText(MenuPrompt, RunSeconds, &s)) << s.Dump();
  ExpectRows(s, 9, {PromptWith("2^C").c_str()});
  EXPECT_NE(s.Find("Kestrow ended with exit code 255."), -1) << s.Dump();
  EXPECT_TRUE(ThePc.WaitForSerial(EndLine("kestrow", 255), 5)) << ThePc.Serial();
}

TEST_F(ImageBiosCd, ThePlainTextTakesTheColourUnderTheCursorAtStartUp) {
  ThePc.Type("3");
  Screen s;
  ASSERT_TRUE(ThePc.WaitForText(ShellPrompt, RunSeconds, &s)) << s.Dump();
  // Brown on blue (16h) for everything the clear erases, the cell under
  // the cursor included: the slot numbers and the echo take it.
  ASSERT_TRUE(TypeCommand(ThePc, "printf '\\033[0;33;44m'; clear; kestrow", s)) << s.Dump();
  ASSERT_TRUE(ThePc.WaitForText(NewRunAtItsPrompt, RunSeconds, &s)) << s.Dump();
  ThePc.Type("9");
  ASSERT_TRUE(ThePc.WaitForText("exit): 9", RunSeconds, &s)) << s.Dump();
  ExpectRows(s,
             0,
             {Banner,
              "",
              PleaseWait,
              WithPlainText(Slot1, 0x16).c_str(),
              WithPlainText(Slot2, 0x16).c_str(),
              WithPlainText(Slot5, 0x16).c_str(),
              UasStickNote.c_str(),
              UsbStickNoteEnd,
              "",
              PromptWith("9", 0x16).c_str()});
  // The rows the program only moved across keep the colour of the clear.
  EXPECT_EQ(s.Cells[1][0].Attr, 0x16) << s.Dump();
  ThePc.Type("\r");
  ASSERT_TRUE(ThePc.WaitForText([](const Screen& s) { return s.Find(ShellPrompt) > 9; }, RunSeconds, &s)) << s.Dump();
  ThePc.Type("exit\r");
  ASSERT_TRUE(ThePc.WaitForText(MenuPrompt, RunSeconds, &s)) << s.Dump();
}

// A shell killed cannot give the terminal's foreground back: the menu
// takes it, and reads its keys again.
TEST_F(ImageBiosCd, TheMenuGoesOnAfterItsShellIsKilled) {
  ThePc.Type("3");
  Screen s;
  ASSERT_TRUE(ThePc.WaitForText(ShellPrompt, RunSeconds, &s)) << s.Dump();
  ASSERT_TRUE(TypeCommand(ThePc, "clear; kill -9 $$", s)) << s.Dump();
  ASSERT_TRUE(ThePc.WaitForText(MenuPrompt, RunSeconds, &s)) << s.Dump();
  ThePc.Type("1");
  ASSERT_TRUE(ThePc.WaitForText(NewRunAtItsPrompt, RunSeconds, &s)) << s.Dump();
  // Ctrl+C ends the run in the fewest rows: the next test's shell command
  // takes two rows, which must not make the console scroll.
  ThePc.Key("ctrl-c");
  EXPECT_TRUE(ThePc.WaitForText(MenuPrompt, RunSeconds, &s)) << s.Dump();
}

// Kestrow killed in raw mode (SIGKILL, as the out-of-memory killer sends)
// leaves the terminal without output processing: the menu puts the
// terminal's settings back before it draws.
TEST_F(ImageBiosCd, TheMenuIsDrawnWholeAfterKestrowIsKilled) {
  ThePc.Type("3");
  Screen s;
  ASSERT_TRUE(ThePc.WaitForText(ShellPrompt, RunSeconds, &s)) << s.Dump();
  // A clear screen first: the shell's line editor scrolls a long line
  // typed on the bottom row sideways, out of sight.
  ASSERT_TRUE(TypeCommand(ThePc, "clear", s)) << s.Dump();
  ASSERT_TRUE(ThePc.WaitForText([](const Screen& shown) { return shown.Find(ShellPrompt) == 0; }, RunSeconds, &s))
      << s.Dump();
  // Kills the next Kestrow once it has taken raw mode, from the
  // background; the shell ends and the menu starts that Kestrow.
  ASSERT_TRUE(TypeCommand(
      ThePc,
      "clear; (until stty -F /dev/tty1 -a | grep -q -- -opost; do sleep 0.1; done; kill -9 $(pidof kestrow)) & exit",
      s))
      << s.Dump();
  ASSERT_TRUE(ThePc.WaitForText(MenuPrompt, RunSeconds, &s)) << s.Dump();
  ThePc.Type("1");
  ASSERT_TRUE(ThePc.WaitForText("Kestrow ended with exit code 137.", RunSeconds, &s)) << s.Dump();
  ASSERT_TRUE(ThePc.WaitForText(
      [](const Screen& s) { return s.Find("Kestrow ended with exit code 137.") >= 0 && s.Find(MenuPrompt) >= 0; },
      RunSeconds,
      &s))
      << s.Dump();
  // In the console's own colours, from the first column.
  int row = s.Find("Kestrow ended with exit code 137.");
  ExpectRows(s, row, {"\\7\\Kestrow ended with exit code 137."});
  EXPECT_TRUE(MenuDrawnFrom(s, row + 1)) << s.Dump();
  EXPECT_TRUE(ThePc.WaitForSerial(EndLine("kestrow", 137), 5)) << ThePc.Serial();
}

// usb_storage leaves a UAS stick alone; the uas driver takes it.
TEST_F(ImageBiosCd, CaptureGoesToAUasStick) {
  Screen s;
  ASSERT_TRUE(CaptureFromTheMenu(ThePc, s)) << s.Dump();
  EXPECT_NE(s.Find("The capture went to KESTROW/CAPTURE1/QUINDAX.IDE on the USB stick (/dev/sd"), -1) << s.Dump();
  EXPECT_TRUE(ThePc.WaitForSerial(EndLine("kestrow-capture", 0), 5)) << ThePc.Serial();
}

TEST_F(ImageBiosCd, PowerOffFromTheMenu) {
  ThePc.Type("4");
  EXPECT_TRUE(ThePc.WaitForPowerOff(RunSeconds)) << ThePc.TextScreen().Dump();
}

TEST_F(ImageBiosCd, TheUasStickHoldsTheCapture) {
  ASSERT_FALSE(ThePc.Running()) << "the PC still runs: the stick is not safe to read";
  std::string replay = Folder + "/replay", out;
  ASSERT_EQ(RunProgram({"mkdir", "-p", replay}), 0);
  ASSERT_EQ(
      RunProgram(
          {"mcopy", "-n", "-i", StickPartition(Folder + "/uas-stick.img"), "::KESTROW/CAPTURE1/QUINDAX.IDE", replay},
          &out),
      0)
      << "the capture is not on the stick's FAT partition: " << out;
  EXPECT_EQ(std::filesystem::file_size(replay + "/QUINDAX.IDE"), 820547u);
}

}  // namespace
