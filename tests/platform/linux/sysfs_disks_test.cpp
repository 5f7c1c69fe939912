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

 private:
  fs::path root_;
};

std::vector<std::string> Found(const FakeBlock& sys, int limit = 32) {
  KernelDisk disks[32];
  const int n = FindKernelDisksIn(sys.Block(), disks, limit);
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
  EXPECT_EQ(FindKernelDisksIn("/nonexistent-kestrow-block", disks, 4), 0);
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
  ASSERT_EQ(FindKernelDisksIn(sys.Block(), disks, 8), 5);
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
