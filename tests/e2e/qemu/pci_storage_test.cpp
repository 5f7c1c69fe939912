// kestrow on a PC with PCI storage controllers of the classes the drive
// table takes channels from, whose I/O BARs are no ATA task file: a
// transitional virtio block device given the mass-storage class 0180h (a
// 64-byte I/O BAR), and a MegaRAID SAS 2108 (megasas-gen2, RAID class
// 01h/04h, a 256-byte one). A channel gives slots only when its command
// BAR decodes 8 ports and its control BAR 4, so neither device gets a
// single ATA command: not without its driver, and not with it bound, when
// the disk behind it still reads. This PC boots a guest of its own, after
// the IDE PC's scenarios.
//
// A disk sits on every IDE position and at 100h besides. The drivers are
// virtio_pci, modern and then with force_legacy=1, and megaraid_sas, loaded
// from the kernel package; with each, kestrow lists the five ATA disks
// alone.
#include <regex>

#include "e2e_guest.h"

namespace {

constexpr double RunSeconds = 90;
const char* const VirtioMark = "KESTROW-VIRT-DISK-0";
const char* const RaidMark = "KESTROW-RAID-DISK-0";

// Every legacy position and 100h hold a disk, so that the controllers'
// four positions are the only silent ones.
GuestMachine PciStoragePc() {
  return {{{"ide.0", 0, "KESTROW MASTER DISK", "KSN-PM-0001", false},
           {"ide.0", 1, "KESTROW SLAVE DISK", "KSN-PS-0002", false},
           {"ide.1", 0, "KESTROW THIRD DISK", "KSN-SM-0003", false},
           {"ide.1", 1, "KESTROW FOURTH DISK", "KSN-SS-0004", false},
           {"isaide.0", 0, "KESTROW ISA DISK 100H", "KSN-ISA-0005", false},
           {"", 0, "", "", false, "virtio-blk-pci,addr=5,class=0x0180,disable-legacy=off", VirtioMark},
           {"", 0, "", "", false, "scsi-hd,bus=raid.0,product=KESTROW RAID", RaidMark}},
          {"megasas-gen2,id=raid,addr=6"},
          "pci-storage"};
}

class E2ePciStorage : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    if (TheGuest.Has("kestrow") && Pc.Boot(PcBootError, PciStoragePc()))
      std::printf("[ guest    ] the PCI storage PC booted in %.1f s\n", Pc.BootSeconds());
  }
  static void TearDownTestSuite() { Pc.PowerOff(); }
  void SetUp() override {
    if (!TheGuest.Has("kestrow")) GTEST_SKIP() << "kestrow was not built";
    if (!PcBootError.empty()) FAIL() << "the PCI storage PC did not boot: " << PcBootError;
  }

  // kestrow lists the legacy disks and the one at 100h as slot 5, right
  // after the legacy slots: no controller channel took a slot, and none
  // was probed (a silent position costs 33 ticks). The RAID adapter is
  // named after the list; the virtio device, of class 0180h, is not.
  static void ExpectOnlyAtaPositions() {
    StepResult r = Pc.Run("sh -c \"printf '99\\r' | time -f 'probe took %e s' kestrow\"", RunSeconds);
    ASSERT_TRUE(r.Finished) << r.Shown.Dump();
    ExpectRows(
        r.Shown,
        2,
        {"\\15\\Please wait...",
         "\\7\\ 1) \\14\\01F0h\\2\\/\\14\\0\\2\\. \\15\\KESTROW MASTER DISK\\2\\ (\\14\\KSN-PM-0001\\2\\)",
         "\\7\\ 2) \\14\\01F0h\\2\\/\\14\\1\\2\\. \\15\\KESTROW SLAVE DISK\\2\\ (\\14\\KSN-PS-0002\\2\\)",
         "\\7\\ 3) \\14\\0170h\\2\\/\\14\\0\\2\\. \\15\\KESTROW THIRD DISK\\2\\ (\\14\\KSN-SM-0003\\2\\)",
         "\\7\\ 4) \\14\\0170h\\2\\/\\14\\1\\2\\. \\15\\KESTROW FOURTH DISK\\2\\ (\\14\\KSN-SS-0004\\2\\)",
         "\\7\\ 5) \\14\\0100h\\2\\/\\14\\0\\2\\. \\15\\KESTROW ISA DISK 100H\\2\\ (\\14\\KSN-ISA-0005\\2\\)",
         // The RAID adapter's disk is no ATA drive, driver or none.
         "\\14\\00:06.0 1000:0079 \\15\\RAID controller\\2\\: \\12\\no ATA drive reached behind it;",
         "\\12\\    connect the drive to a SATA or IDE port"});
    EXPECT_EQ(r.Exit, 0);
    std::smatch m;
    const std::string line = r.Shown.FindLine("probe took ");
    ASSERT_TRUE(std::regex_search(line, m, std::regex("probe took ([0-9.]+) s"))) << r.Shown.Dump();
    const double seconds = std::stod(m[1]);
    std::printf("[ probe    ] no silent slot: %.2f s\n", seconds);
    EXPECT_LT(seconds, 32 * 65536.0 / 1193182.0);
  }

  static void Must(const std::string& command) {
    StepResult r = Pc.Run(command, RunSeconds);
    ASSERT_TRUE(r.Finished && r.Exit == 0) << command << "\n" << r.Shown.Dump();
  }

  static Guest Pc;
  static std::string PcBootError;
};

Guest E2ePciStorage::Pc;
std::string E2ePciStorage::PcBootError;

// Without their drivers the controllers' windows are left alone.
TEST_F(E2ePciStorage, WithoutDriversTheControllersWindowsAreNotProbed) { ExpectOnlyAtaPositions(); }

// With virtio-pci (through its legacy transport too, which claims the I/O
// BAR) and megaraid_sas bound, kestrow still lists the ATA disks only, the
// driver guard has no port of theirs to refuse, and their disks still read.
TEST_F(E2ePciStorage, BoundDriversAreLeftAloneAndTheirDisksStillRead) {
  Must("load-modules pci-storage.order");
  ExpectOnlyAtaPositions();
  ExpectSectorZero(Pc, "/dev/vda", VirtioMark);

  Must(
      "sh -c 'rmmod virtio_blk virtio_pci && cd /lib/modules/kestrow && insmod virtio_pci.ko force_legacy=1 && "
      "insmod virtio_blk.ko && grep -q virtio-pci-legacy /proc/ioports'");
  ExpectOnlyAtaPositions();
  ExpectSectorZero(Pc, "/dev/vda", VirtioMark);
  ExpectSectorZero(Pc, "KESTROW RAID", RaidMark);
}

}  // namespace
