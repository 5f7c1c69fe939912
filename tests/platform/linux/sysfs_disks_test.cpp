// The kernel's disks as a fake /sys/block shows them: which may be ATA
// drives, in which order, and which are left out.
#include <gtest/gtest.h>
#include <stdlib.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "platform/linux/kernel_disks/sysfs_disks.h"

namespace fs = std::filesystem;

namespace {

// /proc/self/mountinfo of a PC with only its system's file systems.
const std::string NothingMounted =
    "22 28 0:21 / /proc rw,nosuid,nodev,noexec,relatime shared:12 - proc proc rw\n"
    "28 1 0:25 / / rw,relatime shared:1 - tmpfs none rw\n";

// A block folder whose disks' device links lead into a devices tree, as
// under /sys.
class FakeBlock {
 public:
  FakeBlock() {
    char pattern[] = "/tmp/kestrow-sysfs-disks-XXXXXX";
    root_ = mkdtemp(pattern);
    fs::create_directories(root_ / "block");
  }
  ~FakeBlock() { fs::remove_all(root_); }
  std::string Block() const { return (root_ / "block").string(); }

  // A USB device's folder under devices/ with its IDs as sysfs writes
  // them ("152d\n"); an empty text leaves that file out.
  void AddUsbDevice(const std::string& devicePath, const std::string& vendor, const std::string& product,
                    const std::string& revision) {
    const fs::path device = root_ / "devices" / devicePath;
    fs::create_directories(device);
    const std::pair<const char*, const std::string*> files[] = {
        {"idVendor", &vendor}, {"idProduct", &product}, {"bcdDevice", &revision}};
    for (const auto& [file, text] : files) {
      if (!text->empty()) std::ofstream(device / file) << *text << "\n";
    }
  }

  // A disk whose SCSI device lies at devicePath (under devices/), with its
  // vendor field and, for libata, the ATA Information VPD page.
  void Add(const std::string& name, const std::string& devicePath, const std::string& vendor, bool vpd89) {
    const fs::path device = root_ / "devices" / devicePath;
    fs::create_directories(device);
    std::ofstream(device / "vendor") << vendor << "\n";
    if (vpd89) std::ofstream(device / "vpd_pg89") << "";
    fs::create_directories(root_ / "block" / name);
    fs::create_directory_symlink(device, root_ / "block" / name / "device");
  }

  // The device number ("8:16") of a disk, or of its partition part ("sdb1").
  void Number(const std::string& disk, const std::string& part, const std::string& number) {
    const fs::path folder = root_ / "block" / disk / part;
    fs::create_directories(folder);
    std::ofstream(folder / "dev") << number << "\n";
  }

 private:
  fs::path root_;
};

std::vector<std::string> Found(const FakeBlock& sys, int limit = 32) {
  KernelDisk disks[32];
  const int n = FindKernelDisksIn(sys.Block(), NothingMounted, disks, limit);
  std::vector<std::string> out;
  for (int i = 0; i < n; ++i)
    out.push_back(std::string(disks[i].Name) + (disks[i].Bus == KernelDiskBus::Usb ? " usb" : " ata"));
  return out;
}

}  // namespace

TEST(KernelDisksSysfs, LibataAndUsbDisksInTheKernelsOrder) {
  FakeBlock sys;
  const std::string ahci = "pci0000:00/0000:00:1f.2/ata1/host0/target0:0:0/0:0:0:0";
  sys.Add("sdaa", "pci0000:00/0000:00:1f.2/ata27/host26/target26:0:0/26:0:0:0", "ATA     ", true);
  sys.Add("sdb", "pci0000:00/0000:00:14.0/usb2/2-1/2-1:1.0/host6/target6:0:0/6:0:0:0", "QEMU    ", false);
  sys.Add("sda", ahci, "ATA     ", true);
  // megaraid_sas: neither libata's nor on USB; never asked.
  sys.Add("sdc", "pci0000:00/0000:00:06.0/host2/target2:2:0/2:2:0:0", "LSI     ", false);
  // The vendor alone is no proof of libata: the VPD page must be there too.
  sys.Add("sdd", "pci0000:00/0000:00:07.0/host3/target3:0:0/3:0:0:0", "ATA     ", false);
  // Not a SCSI disk: a CD, a virtio disk, a loop device.
  sys.Add("sr0", "pci0000:00/0000:00:1f.2/ata2/host1/target1:0:0/1:0:0:0", "QEMU    ", false);
  sys.Add("vda", "pci0000:00/0000:00:05.0/virtio1", "0x1af4", false);
  EXPECT_EQ(Found(sys), (std::vector<std::string>{"sda ata", "sdb usb", "sdaa ata"}));
  EXPECT_EQ(Found(sys, 2), (std::vector<std::string>{"sda ata", "sdb usb"}));
}

TEST(KernelDisksSysfs, NoBlockFolderIsNoDisk) {
  KernelDisk disks[4];
  EXPECT_EQ(FindKernelDisksIn("/nonexistent-kestrow-block", NothingMounted, disks, 4), 0);
}

// Each disk names the PCI function nearest it on its device path: its
// controller, behind any bridge, or the USB host controller.
TEST(KernelDisksSysfs, ThePciFunctionEachDiskHangsUnder) {
  FakeBlock sys;
  sys.Add("sda", "pci0000:00/0000:00:1f.2/ata1/host0/target0:0:0/0:0:0:0", "ATA     ", true);
  sys.Add("sdb", "pci0000:00/0000:00:1c.0/0000:02:00.0/ata3/host2/target2:0:0/2:0:0:0", "ATA     ", true);
  sys.Add("sdc", "pci0000:00/0000:00:14.0/usb2/2-1/2-1:1.0/host6/target6:0:0/6:0:0:0", "QEMU    ", false);
  // A host that is no PCI function, and one in another PCI domain.
  sys.Add("sdd", "platform/ahci.0/ata4/host3/target3:0:0/3:0:0:0", "ATA     ", true);
  sys.Add("sde", "pci0001:00/0001:00:1f.2/ata5/host4/target4:0:0/4:0:0:0", "ATA     ", true);
  KernelDisk disks[8];
  ASSERT_EQ(FindKernelDisksIn(sys.Block(), NothingMounted, disks, 8), 5);
  const struct {
    bool OnPci;
    uint8_t Bus;
    uint8_t DevFn;
  } expected[] = {{true, 0x00, 0x1f * 8 + 2}, {true, 0x02, 0x00}, {true, 0x00, 0x14 * 8}, {false, 0, 0}, {false, 0, 0}};
  for (int i = 0; i < 5; ++i) {
    SCOPED_TRACE(disks[i].Name);
    EXPECT_EQ(disks[i].OnPci, expected[i].OnPci);
    if (!expected[i].OnPci) continue;
    EXPECT_EQ(disks[i].PciBus, expected[i].Bus);
    EXPECT_EQ(disks[i].PciDevFn, expected[i].DevFn);
  }
}

// A disk on USB names the USB device it belongs to: the nearest folder
// above it with an idVendor, so a bridge behind a hub is itself, not the
// hub.
TEST(KernelDisksSysfs, TheUsbDeviceOfAUsbDisk) {
  FakeBlock sys;
  const std::string hostController = "pci0000:00/0000:00:14.0/usb2";
  sys.AddUsbDevice(hostController, "1d6b", "0002", "0601");
  sys.AddUsbDevice(hostController + "/2-1", "152d", "2338", "0100");
  sys.Add("sda", hostController + "/2-1/2-1:1.0/host6/target6:0:0/6:0:0:0", "JMicron ", false);
  sys.AddUsbDevice(hostController + "/2-2", "05e3", "0610", "9223");  // a hub
  sys.AddUsbDevice(hostController + "/2-2/2-2.3", "04b4", "6830", "0240");
  sys.Add("sdb", hostController + "/2-2/2-2.3/2-2.3:1.0/host7/target7:0:0/7:0:0:0", "Cypress ", false);
  // IDs the kernel would not write: none taken.
  sys.AddUsbDevice(hostController + "/2-4", "152d", "2338", "");
  sys.Add("sdc", hostController + "/2-4/2-4:1.0/host8/target8:0:0/8:0:0:0", "JMicron ", false);
  sys.AddUsbDevice(hostController + "/2-5", "152d2", "2338", "0100");
  sys.Add("sdd", hostController + "/2-5/2-5:1.0/host9/target9:0:0/9:0:0:0", "JMicron ", false);
  // libata's disks name no USB device.
  sys.Add("sde", "pci0000:00/0000:00:1f.2/ata1/host0/target0:0:0/0:0:0:0", "ATA     ", true);
  KernelDisk disks[8];
  ASSERT_EQ(FindKernelDisksIn(sys.Block(), NothingMounted, disks, 8), 5);
  const struct {
    bool Known;
    uint16_t Vendor, Product, Revision;
  } expected[] = {{true, 0x152d, 0x2338, 0x0100},
                  {true, 0x04b4, 0x6830, 0x0240},
                  {false, 0, 0, 0},
                  {false, 0, 0, 0},
                  {false, 0, 0, 0}};
  for (int i = 0; i < 5; ++i) {
    SCOPED_TRACE(disks[i].Name);
    EXPECT_EQ(disks[i].UsbIdKnown, expected[i].Known);
    if (!expected[i].Known) continue;
    EXPECT_EQ(disks[i].UsbVendor, expected[i].Vendor);
    EXPECT_EQ(disks[i].UsbProduct, expected[i].Product);
    EXPECT_EQ(disks[i].UsbRevision, expected[i].Revision);
  }
}

// A USB disk is mounted when the disk or one of its partitions is the
// source of a mount, by device number: the mount table's names
// (/dev/disk/by-uuid/..., /dev/root) do not matter. libata's disks are not
// asked. Without a mount table, every USB disk counts as mounted.
TEST(KernelDisksSysfs, AUsbDiskWithAMountedPartition) {
  FakeBlock sys;
  const std::string usb = "pci0000:00/0000:00:14.0/usb2/2-";
  const char* const names[] = {"sda", "sdb", "sdc", "sdd"};
  for (int i = 0; i < 4; ++i) {
    const std::string n = std::to_string(i + 1);
    sys.Add(
        names[i], usb + n + "/2-" + n + ":1.0/host" + n + "/target" + n + ":0:0/" + n + ":0:0:0", "JMicron ", false);
    sys.Number(names[i], "", "8:" + std::to_string(16 * i));
    sys.Number(names[i], std::string(names[i]) + "1", "8:" + std::to_string(16 * i + 1));
  }
  sys.Number("sdc", "sdc2", "8:34");
  sys.Add("sde", "pci0000:00/0000:00:1f.2/ata1/host0/target0:0:0/0:0:0:0", "ATA     ", true);
  sys.Number("sde", "sde1", "8:65");
  // sdb's first partition, sdc's second, sdd itself (a file system on the
  // whole disk), the libata disk's partition.
  const std::string mounts = NothingMounted +
                             "30 28 8:17 / /media/usb rw,relatime shared:2 - vfat /dev/sdb1 rw\n"
                             "31 28 8:34 / /mnt rw,relatime shared:3 - ext4 /dev/disk/by-uuid/0c1f rw\n"
                             "32 28 8:48 / /srv rw,relatime shared:4 - ext4 /dev/sdd rw\n"
                             "33 28 8:65 / /boot rw,relatime shared:5 - ext4 /dev/root rw\n";
  KernelDisk disks[8];
  ASSERT_EQ(FindKernelDisksIn(sys.Block(), mounts, disks, 8), 5);
  const bool expected[] = {false, true, true, true, false};
  for (int i = 0; i < 5; ++i) EXPECT_EQ(disks[i].Mounted, expected[i]) << disks[i].Name;
  ASSERT_EQ(FindKernelDisksIn(sys.Block(), std::nullopt, disks, 8), 5);
  const bool unknown[] = {true, true, true, true, false};
  for (int i = 0; i < 5; ++i) EXPECT_EQ(disks[i].Mounted, unknown[i]) << disks[i].Name;
}
