// The boot image from a CD on a BIOS PC with a PS/2 keyboard: Kestrow on
// the VGA text screen, read cell by cell from video memory; the menu's run
// again with Ctrl+C; a run from the menu's shell on a screen cleared in
// another colour, which the program takes as its start-up attribute; power
// off. One boot; the tests run in this order.
#include "image_scenario.h"

namespace {

class ImageBiosCd : public ImageBoot<ImageBiosCd> {
 protected:
  static void SetUpTestSuite() {
    std::string folder = Pc::Folder("image-bios-cd", BootError_);
    if (folder.empty() || !ThePc.Start(folder, {Firmware::Bios, BootFrom::Cd, Keyboard::Ps2, ""}, BootError_)) return;
    if (!ThePc.WaitForText(DrivePrompt, BootSeconds, &FirstScreen))
      BootError_ = "no drive prompt within the boot time; the screen shows:\n" + FirstScreen.Dump();
    else
      std::printf("[ image    ] BIOS, CD: drive prompt %.1f s after QEMU started\n", ThePc.Seconds());
  }
};

TEST_F(ImageBiosCd, TheDriveListFillsAnOtherwiseBlankTextScreen) {
  // Slots 3 and 4: the CD drive (it aborts IDENTIFY) and no drive.
  ExpectRows(FirstScreen, 0, {Banner, "", PleaseWait, Slot1, Slot2, Slot5, "", Prompt});
  // No kernel message anywhere.
  for (int row = 8; row < Screen::Rows; ++row) ExpectRows(FirstScreen, row, {""});
}

TEST_F(ImageBiosCd, ChoosingADiskShowsTheRefusalThenTheMenu) {
  ThePc.Type("1\r");
  Screen s;
  ASSERT_TRUE(ThePc.WaitForText(MenuPrompt, RunSeconds, &s)) << s.Dump();
  // The typed 1 is echoed in the start-up attribute: the screen was
  // cleared in grey on black.
  ExpectRows(s, 7, {PromptWith("1").c_str(), "", Refusal, "", "\\7\\Kestrow ended with exit code 0."});
  EXPECT_TRUE(ThePc.WaitForSerial(EndLine("kestrow", 0), 5)) << ThePc.Serial();
}

TEST_F(ImageBiosCd, RunAgainFromTheMenuAndCtrlCEndsItWith255) {
  ThePc.Type("1");
  Screen s;
  ASSERT_TRUE(ThePc.WaitForText(NewRunAtItsPrompt, RunSeconds, &s)) << s.Dump();
  ExpectRows(s, 0, {Banner, "", PleaseWait, Slot1, Slot2, Slot5, "", Prompt, ""});
  ThePc.Type("2");
  // Ctrl+C empties the keyboard: let the 2 reach the line editor first.
  ASSERT_TRUE(ThePc.WaitForText("exit): 2", RunSeconds, &s)) << s.Dump();
  ThePc.Key("ctrl-c");
  ASSERT_TRUE(ThePc.WaitForText(MenuPrompt, RunSeconds, &s)) << s.Dump();
  ExpectRows(s, 7, {PromptWith("2^C").c_str()});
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
              "",
              PromptWith("9", 0x16).c_str()});
  // The rows the program only moved across keep the colour of the clear.
  EXPECT_EQ(s.Cells[1][0].Attr, 0x16) << s.Dump();
  ThePc.Type("\r");
  ASSERT_TRUE(ThePc.WaitForText([](const Screen& s) { return s.Find(ShellPrompt) > 7; }, RunSeconds, &s)) << s.Dump();
  ThePc.Type("exit\r");
  ASSERT_TRUE(ThePc.WaitForText(MenuPrompt, RunSeconds, &s)) << s.Dump();
}

TEST_F(ImageBiosCd, PowerOffFromTheMenu) {
  ThePc.Type("4");
  EXPECT_TRUE(ThePc.WaitForPowerOff(RunSeconds)) << ThePc.TextScreen().Dump();
}

}  // namespace
