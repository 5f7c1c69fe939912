// The boot image written to a USB stick, on a UEFI PC with Secure Boot on
// and Microsoft's keys enrolled (OVMF's secboot build, q35 with SMM) and two
// disks on its AHCI controller: the firmware takes Debian's signed shim,
// shim the signed GRUB, GRUB the signed kernel, and the kernel starts
// locked down. The framebuffer gives no characters to a screen dump, so the
// menu's shell copies the console's text (/dev/vcs1) and the lockdown mode
// to the serial line. One boot; the tests run in this order.
#include <string>
#include <vector>

#include "image_scenario.h"

namespace {

const std::vector<GuestDisk> AhciDisks = {
    {"ide.0", 0, "KESTROW AHCI DISK 1", "KSN-AHCI-0001", false},
    {"ide.1", 0, "KESTROW AHCI DISK 2", "KSN-AHCI-0002", false},
};

// What the shell sends to the serial line, between two marks: the console's
// size ("rows columns"), its characters row after row without line ends,
// and the kernel's lockdown modes.
const char* const DumpCommand =
    "{ echo SCREEN; stty size; cat /dev/vcs1; echo; cat /sys/kernel/security/lockdown; echo END; } >/dev/ttyS0";

class ImageUefiSecureBootUsb : public ImageBoot<ImageUefiSecureBootUsb> {
 protected:
  static void SetUpTestSuite() {
    std::string folder = Pc::Folder("image-uefi-secure-boot-usb", BootError_);
    if (folder.empty() ||
        !ThePc.Start(folder, {Firmware::UefiSecureBoot, BootFrom::UsbStick, Keyboard::Ps2, "", AhciDisks}, BootError_))
      return;
    if (!ThePc.WaitForSerial(EndLine("kestrow", 1), BootSeconds)) {
      BootError_ = "no end of a kestrow run on the serial line within the boot time; it shows:\n" + ThePc.Serial();
      return;
    }
    std::printf("[ image    ] UEFI with Secure Boot, USB stick: the run's end %.1f s after QEMU started\n",
                ThePc.Seconds());
    // The menu's shell, then the dump; keys typed ahead wait in the console.
    ThePc.Type("3");
    ThePc.Type(std::string(DumpCommand) + "\r");
    if (!ThePc.WaitForSerial("\nEND", RunSeconds)) {
      BootError_ = "the shell sent no screen to the serial line; it shows:\n" + ThePc.Serial();
      return;
    }
    std::string serial = ThePc.Serial();
    size_t from = serial.rfind("SCREEN\r\n");
    Dump = from == std::string::npos ? "" : serial.substr(from + 8);
  }

  // The console's characters as the dump gives them, row after row: a line
  // the console wrapped is whole in it. Columns is the width of a row.
  static std::string ScreenText(int& columns) {
    int rows = 0;
    size_t text = Dump.find("\r\n");
    if (std::sscanf(Dump.c_str(), "%d %d", &rows, &columns) != 2 || text == std::string::npos) return "";
    return Dump.substr(text + 2, size_t(rows) * size_t(columns));
  }

  static inline std::string Dump;
};

TEST_F(ImageUefiSecureBootUsb, TheKernelStartedUnderSecureBoot) {
  // The kernel's EFI stub, on the firmware's console (which OVMF copies to
  // the serial line), and the kernel's own lockdown.
  EXPECT_NE(ThePc.Serial().find("EFI stub: UEFI Secure Boot is enabled."), std::string::npos) << ThePc.Serial();
  EXPECT_NE(Dump.find("none [integrity] confidentiality"), std::string::npos) << Dump;
}

// Under lockdown the kernel refuses the program the ports: the run starts,
// says so and why, and ends with exit code 1.
TEST_F(ImageUefiSecureBootUsb, KestrowRanAndWasRefusedThePorts) {
  int columns = 0;
  std::string text = ScreenText(columns);
  ASSERT_GT(columns, 0) << Dump;
  EXPECT_EQ(text.substr(0, 12), "Kestrow v1.0") << Dump;
  EXPECT_NE(text.find("kestrow: no access to I/O ports 0100h-0107h: the kernel is locked down (integrity); start it "
                      "without lockdown (Secure Boot off)"),
            std::string::npos)
      << Dump;
  EXPECT_NE(text.find("Kestrow ended with exit code 1."), std::string::npos) << Dump;
}

TEST_F(ImageUefiSecureBootUsb, PowerOffFromTheMenu) {
  ThePc.Type("exit\r");
  ThePc.Type("4");
  EXPECT_TRUE(ThePc.WaitForPowerOff(RunSeconds)) << ThePc.Serial();
}

}  // namespace
