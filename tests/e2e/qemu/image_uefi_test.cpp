// The boot image written to a USB stick, on a UEFI PC (OVMF, Secure Boot
// off) of the q35 kind: its SATA controller in AHCI mode, with two disks,
// the first holding a FAT partition as a PC's EFI System Partition does
// (marked KESTROW, as a stick for Kestrow is),
// and a disk at port 100h. Kestrow on the framebuffer console, its colours
// read back from a screen dump: the AHCI disks come through the kernel,
// numbered after the port slots. A capture from the menu writes onto a
// second USB stick and leaves the AHCI disk's FAT partition alone. The
// serial line tells that each ran and how it ended. One boot; the tests run
// in this order.
//
// The framebuffer is read with the monitor's screendump as the console's
// 8x16 cells, each cell's two colours its attribute (the characters cannot
// be told apart). The firmware starts the image's shim, which runs its
// signed GRUB without checking it; power off from the menu ends QEMU.
#include <string>
#include <vector>

#include "capture_stick.h"
#include "image_scenario.h"

namespace {

// The AHCI ports are probed side by side: the kernel may name either disk
// sda first.
std::string AhciLine(int number, const char* name, int disk) {
  return std::string("\\7\\ ") + std::to_string(number) + ") \\14\\" + name + "\\2\\. \\15\\KESTROW AHCI DISK " +
         std::to_string(disk) + "\\2\\ (\\14\\KSN-AHCI-000" + std::to_string(disk) + "\\2\\)";
}

class ImageUefiUsb : public ImageBoot<ImageUefiUsb> {
 protected:
  static void SetUpTestSuite() {
    Folder = Pc::Folder("image-uefi-usb", BootError_);
    if (Folder.empty() || !MakeCaptureStick(SystemDisk(), BootError_) || !MakeCaptureStick(CaptureStick(), BootError_))
      return;
    const std::vector<GuestDisk> disks = {
        {"ide.0", 0, "KESTROW AHCI DISK 1", "KSN-AHCI-0001", false, "", "", SystemDisk()},
        {"ide.1", 0, "KESTROW AHCI DISK 2", "KSN-AHCI-0002", false},
        {"isaide.0", 0, "KESTROW ISA DISK 100H", "KSN-ISA-0005", false},
    };
    PcSetup setup = {Firmware::Uefi, BootFrom::UsbStick, Keyboard::Ps2, CaptureStick(), disks};
    setup.machine = "q35";
    if (!ThePc.Start(Folder, setup, BootError_)) return;
    if (!ThePc.WaitForCells(11, Prompt, BootSeconds, &FirstScreen))
      BootError_ = "no drive prompt within the boot time; the screen's cells show:\n" + FirstScreen.Dump();
    else
      std::printf("[ image    ] UEFI, q35, USB stick: drive prompt %.1f s after QEMU started\n", ThePc.Seconds());
  }

  static std::string SystemDisk() { return Folder + "/ahci-disk-with-fat.img"; }
  static std::string CaptureStick() { return Folder + "/capture-stick.img"; }

  // Whether a path is on a disk image's FAT partition.
  static bool OnPartition(const std::string& disk, const std::string& path) {
    return RunProgram({"mdir", "-b", "-i", StickPartition(disk), "::" + path}) == 0;
  }

  static inline std::string Folder;
};

// The four legacy slots are silent (q35 has no IDE controller), the disk
// at port 100h is 5, the AHCI disks follow it; the boot stick and the
// capture stick, no ATA devices, are not listed but named after the list.
TEST_F(ImageUefiUsb, TheFramebufferShowsTheListInItsColours) {
  int first = CellColoursMatch(FirstScreen, 4, AhciLine(6, "sda", 1)) ? 1 : 2;
  const std::string sda = AhciLine(6, "sda", first), sdb = AhciLine(7, "sdb", 3 - first);
  const std::string sdc = UsbStickNote("sdc", QemuUsbStorageId), sdd = UsbStickNote("sdd", QemuUsbStorageId);
  int row = 0;
  for (const char* markup : {Banner,
                             "",
                             PleaseWait,
                             Slot5,
                             sda.c_str(),
                             sdb.c_str(),
                             sdc.c_str(),
                             UsbStickNoteEnd,
                             sdd.c_str(),
                             UsbStickNoteEnd,
                             "",
                             Prompt}) {
    EXPECT_TRUE(CellColoursMatch(FirstScreen, row, markup))
        << "row " << row << "\n  want: " << markup << "\n  got:  " << FirstScreen.Markup(row) << "\n"
        << FirstScreen.Dump();
    ++row;
  }
}

TEST_F(ImageUefiUsb, TheSerialLineTellsHowTheRunEnded) {
  ThePc.Type("9\r");
  EXPECT_TRUE(ThePc.WaitForSerial(EndLine("kestrow", 0), RunSeconds)) << ThePc.Serial();
}

// The AHCI disk's FAT partition comes first in the kernel's disk order,
// but is the PC's own: the capture goes to the USB stick.
TEST_F(ImageUefiUsb, TheCaptureGoesToTheStickNotToTheAhciDisksFatPartition) {
  ThePc.Type("2");
  ASSERT_TRUE(ThePc.WaitForSerial(EndLine("kestrow-capture", 0), RunSeconds)) << ThePc.Serial();
  EXPECT_TRUE(OnPartition(CaptureStick(), "/KESTROW/CAPTURE1/QUINDAX.IDE"));
  EXPECT_FALSE(OnPartition(SystemDisk(), "/KESTROW"));
}

TEST_F(ImageUefiUsb, PowerOffFromTheMenu) {
  ThePc.Type("4");
  EXPECT_TRUE(ThePc.WaitForPowerOff(RunSeconds)) << ThePc.Serial();
}

}  // namespace
