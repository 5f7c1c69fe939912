// kestrow on a PC with PCI storage controllers whose I/O BARs the drive
// table takes as channels: a transitional virtio block device given the
// mass-storage class 0180h, and a MegaRAID SAS 2108 (megasas-gen2, RAID
// class 01h/04h). Without their drivers each channel's two positions are
// probed and stay silent; with a driver bound, kestrow refuses before it
// touches the controller's ports, naming the device, the driver and the
// module, and the disk behind it still reads. This PC boots a guest of its
// own, after the IDE PC's scenarios.
#include <regex>

#include "e2e_guest.h"

namespace {

constexpr double RunSeconds = 90;
const char* const VirtioDevice = "0000:00:05.0";
const char* const RaidDevice = "0000:00:06.0";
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

  // The refusal of a controller's first command block: its I/O BAR's
  // start, as the guest's kernel placed it, names the ports.
  static std::string Refusal(const std::string& device, const std::string& driver, const std::string& module) {
    StepResult r = Pc.Run("head -n1 /sys/bus/pci/devices/" + device + "/resource", RunSeconds);
    std::smatch m;
    const std::string line = r.Shown.Text(0);
    if (!std::regex_search(line, m, std::regex("^0x0*([0-9a-f]+) "))) return "no resource line: " + line;
    const unsigned first = std::stoul(m[1], nullptr, 16);
    char ports[32];
    std::snprintf(ports, sizeof ports, "%04Xh-%04Xh", first, first + 7);
    return std::string("kestrow: I/O ports ") + ports + " belong to PCI device " + device +
           ", bound to the kernel driver " + driver + ": unload it first (modprobe -r " + module + ")";
  }

  static void ExpectRefused(const std::string& refusal) {
    StepResult r = Pc.Run("kestrow", RunSeconds);
    ASSERT_TRUE(r.Finished) << r.Shown.Dump();
    EXPECT_EQ(r.Shown.FindLine("kestrow: "), refusal) << r.Shown.Dump();
    EXPECT_EQ(r.Exit, 1);
    EXPECT_TRUE(r.TtySame);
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

// Each controller's channel takes two slots ahead of 100h, which is slot 9;
// the four positions are probed silently, each for its 33-tick time-out.
TEST_F(E2ePciStorage, WithoutDriversTheControllersChannelsAreProbedSilently) {
  StepResult r = Pc.Run("sh -c \"printf '99\\r' | time -f 'probe took %e s' kestrow\"", RunSeconds);
  ASSERT_TRUE(r.Finished) << r.Shown.Dump();
  ExpectRows(r.Shown,
             2,
             {"\\15\\Please wait...",
              "\\7\\ 1) \\14\\01F0h\\2\\/\\14\\0\\2\\. \\15\\KESTROW MASTER DISK\\2\\ (\\14\\KSN-PM-0001\\2\\)",
              "\\7\\ 2) \\14\\01F0h\\2\\/\\14\\1\\2\\. \\15\\KESTROW SLAVE DISK\\2\\ (\\14\\KSN-PS-0002\\2\\)",
              "\\7\\ 3) \\14\\0170h\\2\\/\\14\\0\\2\\. \\15\\KESTROW THIRD DISK\\2\\ (\\14\\KSN-SM-0003\\2\\)",
              "\\7\\ 4) \\14\\0170h\\2\\/\\14\\1\\2\\. \\15\\KESTROW FOURTH DISK\\2\\ (\\14\\KSN-SS-0004\\2\\)",
              "\\7\\ 9) \\14\\0100h\\2\\/\\14\\0\\2\\. \\15\\KESTROW ISA DISK 100H\\2\\ (\\14\\KSN-ISA-0005\\2\\)"});
  EXPECT_EQ(r.Exit, 0);
  std::smatch m;
  const std::string line = r.Shown.FindLine("probe took ");
  ASSERT_TRUE(std::regex_search(line, m, std::regex("probe took ([0-9.]+) s"))) << r.Shown.Dump();
  const double seconds = std::stod(m[1]);
  const double tick = 65536.0 / 1193182.0;
  std::printf("[ probe    ] 4 silent slots: %.2f s, %.1f ticks each\n", seconds, seconds / tick / 4);
  // More than 32 ticks each, at most 33 and the run's own start-up: not
  // three silent slots, nor five.
  EXPECT_GT(seconds, 4 * 32 * tick);
  EXPECT_LT(seconds, 4 * 33 * tick + 1.5);
}

// virtio-pci binds the virtio device through its modern transport, which
// never claims the I/O BAR; then through its legacy one, which claims it
// as "virtio-pci-legacy"; megaraid_sas never claims its I/O BAR either.
TEST_F(E2ePciStorage, BoundDriversAreRefusedAndTheirDisksStillRead) {
  Must("load-modules pci-storage.order");
  const std::string virtio = Refusal(VirtioDevice, "virtio-pci", "virtio_pci");
  ExpectRefused(virtio);
  ExpectSectorZero(Pc, "/dev/vda", VirtioMark);

  Must(
      "sh -c 'rmmod virtio_blk virtio_pci && cd /lib/modules/kestrow && insmod virtio_pci.ko force_legacy=1 && "
      "insmod virtio_blk.ko && grep -q virtio-pci-legacy /proc/ioports'");
  ExpectRefused(virtio);
  ExpectSectorZero(Pc, "/dev/vda", VirtioMark);

  Must("rmmod virtio_blk virtio_pci");
  ExpectRefused(Refusal(RaidDevice, "megaraid_sas", "megaraid_sas"));
  ExpectSectorZero(Pc, "KESTROW RAID", RaidMark);
}

}  // namespace
