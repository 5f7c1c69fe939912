// The boot image from a CD on a BIOS PC, with kestrow.status added to the
// kernel command line in a copy of the image's GRUB configuration: the
// unattended survey, nothing switched, its summary on the VGA text screen
// read cell by cell from video memory, the JSON document on the serial
// line; with no kestrow.then the PC waits with the summary on the screen.
// One boot; the tests run in this order. The copy of the image is made with
// xorriso in the test.
#include "image_scenario.h"

namespace {

const char* const DoneLine = "Kestrow's unattended run is done: power the PC off.";

class ImageBiosCdStatus : public ImageBoot<ImageBiosCdStatus> {
 protected:
  static void SetUpTestSuite() {
    std::string folder = Pc::Folder("image-bios-cd-status", BootError_);
    if (folder.empty()) return;
    std::string image = folder + "/status.iso", out;
    if (RunProgram(
            {"sh",
             "-c",
             "set -e; xorriso -osirrox on -indev \"$1\" -extract /boot/grub/grub.cfg \"$2/grub.cfg\" 2>/dev/null;"
             "chmod u+w \"$2/grub.cfg\"; sed -i 's|^\\( *linux .*\\)$|\\1 kestrow.status|' \"$2/grub.cfg\";"
             "grep -q 'linux .* kestrow.status$' \"$2/grub.cfg\";"
             "xorriso -indev \"$1\" -outdev \"$3\" -boot_image any replay -update \"$2/grub.cfg\" "
             "/boot/grub/grub.cfg 2>&1",
             "sh",
             std::getenv("KESTROW_IMAGE") ? std::getenv("KESTROW_IMAGE") : "",
             folder,
             image},
            &out) != 0) {
      BootError_ = "cannot make the image with kestrow.status: " + out;
      return;
    }
    PcSetup setup;
    setup.image = image;
    if (!ThePc.Start(folder, setup, BootError_)) return;
    if (!ThePc.WaitForText(DoneLine, BootSeconds, &FirstScreen))
      BootError_ = "no end of the unattended run within the boot time; the screen shows:\n" + FirstScreen.Dump();
    else
      std::printf("[ image    ] BIOS, CD, kestrow.status: summary %.1f s after QEMU started\n", ThePc.Seconds());
  }
};

TEST_F(ImageBiosCdStatus, TheSummaryShowsOneLinePerDrive) {
  ExpectRows(FirstScreen,
             0,
             {"\\7\\Kestrow, unattended: kestrow --status all",
              "",
              "\\7\\01F0h/0 KESTROW MASTER DISK (KSN-PM-0001): read (enabled, cannot switch)",
              "\\7\\01F0h/1 KESTROW SLAVE DISK (KSN-PS-0002): read (enabled, cannot switch)",
              "\\7\\0100h/0 KESTROW ISA DISK 100H (KSN-ISA-0005): read (enabled, cannot switch)",
              "",
              (std::string("\\7\\") + DoneLine).c_str()});
  for (int row = 7; row < Screen::Rows; ++row) ExpectRows(FirstScreen, row, {""});
}

TEST_F(ImageBiosCdStatus, TheSerialLineCarriesTheSurveyAsJson) {
  nlohmann::json document = SerialJson(ThePc.Serial());
  ASSERT_TRUE(document.is_object()) << ThePc.Serial();
  EXPECT_EQ(document["kestrow"], nlohmann::json({{"command", "status"}}));
  ASSERT_EQ(document["drives"].size(), 3u) << document.dump(2);
  for (const nlohmann::json& d : document["drives"]) EXPECT_EQ(d["outcome"], "read") << d.dump();
  EXPECT_NE(ThePc.Serial().find(EndLine("kestrow", 0)), std::string::npos) << ThePc.Serial();
}

TEST_F(ImageBiosCdStatus, ThePcWaitsWithTheSummary) {
  Screen s = ThePc.TextScreen();
  EXPECT_TRUE(ThePc.Running());
  EXPECT_EQ(s.Dump(), FirstScreen.Dump());
}

}  // namespace
