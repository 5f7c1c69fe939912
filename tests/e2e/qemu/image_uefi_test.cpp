// The boot image written to a USB stick, on a UEFI PC (OVMF, Secure Boot
// off): Kestrow on the framebuffer console, its colours read back from a
// screen dump; the serial line tells that it ran and how it ended. One
// boot; the tests run in this order.
#include "image_scenario.h"

namespace {

class ImageUefiUsb : public ImageBoot<ImageUefiUsb> {
 protected:
  static void SetUpTestSuite() {
    std::string folder = Pc::Folder("image-uefi-usb", BootError_);
    if (folder.empty() || !ThePc.Start(folder, {Firmware::Uefi, BootFrom::UsbStick, Keyboard::Ps2, ""}, BootError_))
      return;
    if (!ThePc.WaitForCells(7, Prompt, BootSeconds, &FirstScreen))
      BootError_ = "no drive prompt within the boot time; the screen's cells show:\n" + FirstScreen.Dump();
    else
      std::printf("[ image    ] UEFI, USB stick: drive prompt %.1f s after QEMU started\n", ThePc.Seconds());
  }
};

TEST_F(ImageUefiUsb, TheFramebufferShowsTheListInItsColours) {
  int row = 0;
  for (const char* markup : {Banner, "", PleaseWait, Slot1, Slot2, Slot5, "", Prompt}) {
    EXPECT_TRUE(CellColoursMatch(FirstScreen, row, markup))
        << "row " << row << "\n  want: " << markup << "\n  got:  " << FirstScreen.Markup(row) << "\n"
        << FirstScreen.Dump();
    ++row;
  }
}

TEST_F(ImageUefiUsb, TheSerialLineTellsHowTheRunEnded) {
  ThePc.Type("9\r");
  EXPECT_TRUE(ThePc.WaitForSerial(EndLine("kestrow", 0), RunSeconds)) << ThePc.Serial();
  ThePc.Type("4");
  EXPECT_TRUE(ThePc.WaitForPowerOff(RunSeconds)) << ThePc.Serial();
}

}  // namespace
