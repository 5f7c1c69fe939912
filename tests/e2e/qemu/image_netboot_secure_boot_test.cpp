// A UEFI PC with Secure Boot on and Microsoft's keys enrolled (OVMF's
// secboot build, q35 with SMM) booted over the network from the netboot
// folder: the firmware's own PXE driver on a NIC without a ROM of its own
// fetches shimx64.efi from QEMU's TFTP server, shim the signed network GRUB
// as grubx64.efi, GRUB its grub/grub.cfg, the signed kernel and the
// initramfs, and the kernel starts locked down. The words in grub.cfg ask
// for the unattended survey, reported to a syslog collector on the host,
// then a power off. Two AHCI disks: under lockdown the ports are closed,
// so the run reaches only the drives the kernel's drivers hold, and a
// message goes out for each drive the document lists. One boot; the tests
// run in this order.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "image_scenario.h"
#include "netboot_folder.h"
#include "syslog_listener.h"

namespace {

const std::vector<GuestDisk> AhciDisks = {
    {"ide.0", 0, "KESTROW AHCI DISK 1", "KSN-AHCI-0001", false},
    {"ide.1", 0, "KESTROW AHCI DISK 2", "KSN-AHCI-0002", false},
};

class ImageNetbootSecureBoot : public ImageBoot<ImageNetbootSecureBoot> {
 protected:
  static void SetUpTestSuite() {
    std::string folder = Pc::Folder("image-netboot-secure-boot", BootError_);
    if (folder.empty() || !Collector.Open(BootError_) ||
        !CopyNetbootFolder(folder + "/tftp",
                           "grub/grub.cfg",
                           "set kestrow=\"kestrow.status kestrow.syslog=10.0.2.2:" + std::to_string(Collector.Port()) +
                               " kestrow.then=poweroff\"",
                           BootError_))
      return;
    PcSetup setup;
    setup.firmware = Firmware::UefiSecureBoot;
    setup.disks = AhciDisks;
    setup.netbootFolder = folder + "/tftp";
    setup.netbootFile = "shimx64.efi";
    setup.nic = "virtio-net-pci,romfile=";
    if (!ThePc.Start(folder, setup, BootError_)) return;
    if (!ThePc.WaitForPowerOff(BootSeconds)) {
      BootError_ = "the PC did not power off within the boot time; its serial line shows:\n" + ThePc.Serial();
      return;
    }
    std::printf("[ image    ] UEFI with Secure Boot, network boot: powered off %.1f s after QEMU started\n",
                ThePc.Seconds());
    Document = SerialJson(ThePc.Serial());
  }

  static inline SyslogListener Collector;
  static inline nlohmann::json Document;
};

TEST_F(ImageNetbootSecureBoot, ShimGrubAndTheKernelCameOverTheNetworkUnderSecureBoot) {
  std::string serial = ThePc.Serial();
  EXPECT_NE(serial.find("Fetching Netboot Image grubx64.efi"), std::string::npos) << serial;
  EXPECT_NE(serial.find("EFI stub: UEFI Secure Boot is enabled."), std::string::npos) << serial;
}

TEST_F(ImageNetbootSecureBoot, TheSurveyRanAndEveryDriveItFoundWasReported) {
  ASSERT_TRUE(Document.is_object()) << ThePc.Serial();
  EXPECT_EQ(Document["kestrow"], nlohmann::json({{"command", "status"}}));
  EXPECT_NE(ThePc.Serial().find(EndLine("kestrow", 0)), std::string::npos) << ThePc.Serial();
  // The messages left with the PC's power off a second after the last.
  Collector.WaitFor(Document["drives"].size(), 1);
  EXPECT_EQ(Collector.Received().size(), Document["drives"].size());
}

}  // namespace
