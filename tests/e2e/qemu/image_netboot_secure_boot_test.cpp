// A UEFI PC with Secure Boot on and Microsoft's keys enrolled (OVMF's
// secboot build, q35 with SMM) booted over the network from the netboot
// folder: the firmware's own PXE driver on a NIC without a ROM of its own
// fetches shimx64.efi from QEMU's TFTP server, shim the signed network GRUB
// as grubx64.efi, GRUB its grub/grub.cfg, the signed kernel and the
// initramfs, and the kernel starts locked down. The words in grub.cfg ask
// for the unattended switch of every drive, reported to a syslog collector
// on the host, then a power off. Two AHCI disks: under lockdown the ports
// are closed, so the run reaches both drives through the kernel's driver
// (named by their kernel devices), and QEMU's disks cannot switch (SMART
// data byte 367 has no bit 1): one message per drive, not-supported. One
// boot; the tests run in this order.
//
// The NIC is virtio-net-pci,romfile= and the boot file shimx64.efi. Each
// message is compared whole, the drive named drive=/dev/sda or /dev/sdb
// with before=enabled outcome=not-supported; the serial line carries the
// EFI stub's "UEFI Secure Boot is enabled", the same drives in the JSON
// document and "kestrow ended with exit code 160"; the PC powers off. The
// suite prints the time from QEMU's start to the last message.
#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

#include "image_scenario.h"
#include "netboot_folder.h"
#include "room_wait.h"

namespace {

const std::vector<GuestDisk> AhciDisks = {
    {"ide.0", 0, "KESTROW AHCI DISK 1", "KSN-AHCI-0001", false},
    {"ide.1", 0, "KESTROW AHCI DISK 2", "KSN-AHCI-0002", false},
};
// The kernel names the AHCI disks as its ports answer, which they do side by
// side: either disk may become sda.
const char* const KernelDevices[] = {"/dev/sda", "/dev/sdb"};
const std::vector<std::vector<size_t>> DiskOrders = {{0, 1}, {1, 0}};
const char* const Mac = "52:54:00:00:00:5b";

class ImageNetbootSecureBoot : public ImageBoot<ImageNetbootSecureBoot> {
 protected:
  static void SetUpTestSuite() {
    std::string folder = Pc::Folder("image-netboot-secure-boot", BootError_);
    if (folder.empty() || !Collector.Open(BootError_) ||
        !CopyNetbootFolder(folder + "/tftp",
                           "grub/grub.cfg",
                           "set kestrow=\"kestrow.offline=on kestrow.syslog=10.0.2.2:" +
                               std::to_string(Collector.Port()) + " kestrow.then=poweroff\"",
                           BootError_))
      return;
    PcSetup setup;
    setup.firmware = Firmware::UefiSecureBoot;
    setup.disks = AhciDisks;
    setup.netbootFolder = folder + "/tftp";
    setup.netbootFile = "shimx64.efi";
    setup.nic = "virtio-net-pci,romfile=";
    setup.mac = Mac;
    if (!ThePc.Start(folder, setup, BootError_)) return;
    // The messages, one per drive and the closing one, while the PC runs,
    // and those it sent just before it went off.
    BootError_ = WaitForRoom(Collector, {{Mac, [] { return ThePc.Running(); }}}, AhciDisks.size() + 1, BootSeconds);
    if (!BootError_.empty()) {
      BootError_ += "; the serial line shows:\n" + ThePc.Serial();
      return;
    }
    double last = ThePc.Seconds() - (SteadySeconds() - Collector.Received().back().Seconds);
    std::printf("[ image    ] UEFI with Secure Boot, network boot: last syslog message %.1f s after QEMU started\n",
                last);
    // Whatever else the PC sent has come by the time it is off.
    PoweredOff = ThePc.WaitForPowerOff(RunSeconds);
    Collector.WaitFor(AhciDisks.size() + 2, 1);
  }

  static inline SyslogListener Collector;
  static inline bool PoweredOff = false;
};

TEST_F(ImageNetbootSecureBoot, ShimGrubAndTheKernelCameOverTheNetworkUnderSecureBoot) {
  std::string serial = ThePc.Serial();
  EXPECT_NE(serial.find("Fetching Netboot Image grubx64.efi"), std::string::npos) << serial;
  EXPECT_NE(serial.find("EFI stub: UEFI Secure Boot is enabled."), std::string::npos) << serial;
}

TEST_F(ImageNetbootSecureBoot, EachDriveReachedThroughTheKernelSendsOneMessage) {
  // A drive reached through the ports would be named by its command block
  // (01F0h/0), as on the BIOS PCs of the room.
  std::vector<std::string> reports;
  for (const SyslogDatagram& d : Collector.Received()) {
    std::string message;
    ASSERT_TRUE(KestrowMessage(d.Bytes, message)) << d.Bytes;
    reports.push_back(message);
  }
  std::vector<std::vector<std::string>> expected;
  for (const std::vector<size_t>& order : DiskOrders) {
    std::vector<std::string> lines;
    const std::string of = "/" + std::to_string(order.size() + 1);
    for (size_t drive = 0; drive < order.size(); ++drive)
      lines.push_back(std::string("mac=") + Mac + " ip=10.0.2.15 msg=" + std::to_string(drive + 1) + of +
                      " drive=" + KernelDevices[drive] + " model=\"" + AhciDisks[order[drive]].Model + "\" serial=\"" +
                      AhciDisks[order[drive]].Serial + "\" before=enabled outcome=not-supported");
    lines.push_back(std::string("mac=") + Mac + " ip=10.0.2.15 msg=" + std::to_string(order.size() + 1) + of +
                    " run=end listed=" + std::to_string(order.size()) + " worked=" + std::to_string(order.size()) +
                    " exit=160");
    expected.push_back(lines);
  }
  EXPECT_TRUE(reports == expected[0] || reports == expected[1]) << ::testing::PrintToString(reports) << "\nexpected\n"
                                                                << ::testing::PrintToString(expected[0]) << "\nor\n"
                                                                << ::testing::PrintToString(expected[1]);
}

TEST_F(ImageNetbootSecureBoot, TheSerialLineCarriesTheSwitchAsJsonAndThePcPowersOff) {
  EXPECT_TRUE(PoweredOff) << ThePc.Serial();
  nlohmann::json document = SerialJson(ThePc.Serial());
  ASSERT_TRUE(document.is_object()) << ThePc.Serial();
  EXPECT_EQ(document["kestrow"], nlohmann::json({{"command", "offline"}, {"offline", "on"}}));
  ASSERT_EQ(document["drives"].size(), AhciDisks.size()) << document.dump(2);
  const bool firstIsSda = document["drives"][0]["model_name"] == AhciDisks[0].Model;
  const std::vector<size_t>& order = DiskOrders[firstIsSda ? 0 : 1];
  for (size_t drive = 0; drive < AhciDisks.size(); ++drive) {
    EXPECT_EQ(document["drives"][drive]["device"]["name"], KernelDevices[drive]);
    EXPECT_EQ(document["drives"][drive]["model_name"], AhciDisks[order[drive]].Model);
    EXPECT_EQ(document["drives"][drive]["serial_number"], AhciDisks[order[drive]].Serial);
    EXPECT_EQ(document["drives"][drive]["outcome"], "not-supported");
  }
  EXPECT_NE(ThePc.Serial().find(EndLine("kestrow", 160)), std::string::npos) << ThePc.Serial();
}

}  // namespace
