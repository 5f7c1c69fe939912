// The boot image written to a USB stick, on a BIOS PC without a PS/2
// controller: every key comes from a USB keyboard. A second USB stick, FAT
// on its first partition, takes a capture from the menu; afterwards only
// the keyboard's drivers are loaded, and kestrow-replay on this machine
// lists the captured drives from the stick. One boot; the tests run in this
// order.
#include <cstdlib>
#include <filesystem>
#include <fstream>

#include "image_scenario.h"

namespace {

constexpr uint32_t StickSectors = 64 * 1024;  // 32 MiB
constexpr uint32_t PartitionStart = 2048;     // 1 MiB in, as partitioning tools put it
const char* const CaptureFolder = "KESTROW/CAPTURE1";

// A stick image with one FAT partition, as a technician's stick comes.
bool MakeCaptureStick(const std::string& path, std::string& error) {
  {
    std::ofstream stick(path, std::ios::binary | std::ios::trunc);
    unsigned char mbr[512] = {};
    unsigned char* entry = mbr + 446;
    entry[4] = 0x0E;  // FAT16, LBA
    uint32_t fields[2] = {PartitionStart, StickSectors - PartitionStart};
    for (int f = 0; f < 2; ++f)
      for (int b = 0; b < 4; ++b) entry[8 + 4 * f + b] = static_cast<unsigned char>(fields[f] >> (8 * b));
    mbr[510] = 0x55;
    mbr[511] = 0xAA;
    stick.write(reinterpret_cast<const char*>(mbr), sizeof mbr);
    stick.seekp(static_cast<std::streamoff>(StickSectors) * 512 - 1);
    stick.put('\0');
  }
  std::string out;
  if (RunProgram({"mkfs.vfat",
                  "-F",
                  "16",
                  "-n",
                  "TECHSTICK",
                  "--offset",
                  std::to_string(PartitionStart),
                  path,
                  std::to_string((StickSectors - PartitionStart) / 2)},
                 &out) != 0) {
    error = "mkfs.vfat failed (install dosfstools):\n" + out;
    return false;
  }
  return true;
}

std::string StickPartition(const std::string& path) { return path + "@@" + std::to_string(PartitionStart * 512); }

class ImageBiosUsb : public ImageBoot<ImageBiosUsb> {
 protected:
  static void SetUpTestSuite() {
    Folder = Pc::Folder("image-bios-usb", BootError_);
    if (Folder.empty() || !MakeCaptureStick(Folder + "/capture-stick.img", BootError_)) return;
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
  // The secondary channel is empty: slots 3 and 4 are silent.
  ExpectRows(FirstScreen, 0, {Banner, "", PleaseWait, Slot1, Slot2, Slot5, "", Prompt, ""});
  ThePc.Type("5\r");
  Screen s;
  ASSERT_TRUE(ThePc.WaitForText(MenuPrompt, RunSeconds, &s)) << s.Dump();
  ExpectRows(s, 7, {PromptWith("5").c_str(), "", Refusal});
  EXPECT_TRUE(ThePc.WaitForSerial(EndLine("kestrow", 0), 5)) << ThePc.Serial();
}

TEST_F(ImageBiosUsb, CaptureGoesToTheFatStickNotToTheBootStick) {
  ThePc.Type("2");
  Screen s;
  // The capture has the screen to itself; the menu comes back after it.
  ASSERT_TRUE(ThePc.WaitForText(
      [](const Screen& s) { return s.Text(0) == "Loading the USB storage drivers..." && s.Find(MenuPrompt) > 0; },
      RunSeconds,
      &s))
      << s.Dump();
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

TEST_F(ImageBiosUsb, AfterTheCaptureOnlyTheKeyboardDriversAreLoaded) {
  ThePc.Type("3");
  Screen s;
  ASSERT_TRUE(ThePc.WaitForText(ShellPrompt, RunSeconds, &s)) << s.Dump();
  // The list on the first rows of a cleared screen, the prompt after it.
  const std::string command = "clear; cut -d' ' -f1 /proc/modules | sort | tr '\\n' ' '; echo";
  ASSERT_TRUE(TypeCommand(ThePc, command, s)) << s.Dump();
  ASSERT_TRUE(ThePc.WaitForText(
      [&](const Screen& s) { return s.Find(command) < 0 && s.Find(ShellPrompt) > 0; }, RunSeconds, &s))
      << s.Dump();
  EXPECT_EQ(JoinedRows(s, 0, s.Find(ShellPrompt) - 1),
            "ehci_hcd ehci_pci hid hid_generic ohci_hcd ohci_pci uhci_hcd usb_common usbcore usbhid xhci_hcd "
            "xhci_pci")
      << s.Dump();
  ThePc.Type("exit\r");
  ASSERT_TRUE(ThePc.WaitForText(MenuPrompt, RunSeconds, &s)) << s.Dump();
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
