// The boot image's wait before the first run for the disks of the USB
// storage devices plugged in at boot (settle-usb-storage), on a fake PC
// (fake_pc.h): how long it holds the boot, by the PC's clock in the
// sandbox, and which disks are there when it ends. The time bounds above
// are loose: a busy machine may run the sandbox slowly, never fast.
#include <gtest/gtest.h>

#include <functional>
#include <sstream>
#include <string>

#include "fake_pc.h"

namespace {

class SettleUsbStorage : public ::testing::Test {
 protected:
  void SetUp() override {
    const std::string why = FakePc::CannotRun();
    if (!why.empty()) GTEST_SKIP() << why;
  }
};

struct Waited {
  double Seconds = -1;
  std::string Disks;  // the disks in /sys/block when the wait ended, one a line
  std::string Out;
};

// The wait, with LIMIT as its argument unless empty, after the commands
// of before.
Waited Settle(FakePc& pc, const std::string& limit, const std::string& before = "") {
  const Spawned run = pc.Run(before + "read -r from _ < /proc/uptime; settle-usb-storage " + limit +
                             "; read -r to _ < /proc/uptime; echo \"$from $to\"; "
                             "for d in /sys/block/*; do [ -e \"$d/device\" ] && echo \"${d##*/}\"; done; :");
  Waited waited;
  waited.Out = run.Out + run.Err;
  std::istringstream lines(run.Out);
  double from = 0, to = 0;
  if (run.ExitCode == 0 && lines >> from >> to) waited.Seconds = to - from;
  lines >> std::ws;
  std::getline(lines, waited.Disks, '\0');
  return waited;
}

TEST_F(SettleUsbStorage, APcWithoutAUsbControllerWaitsForNothing) {
  FakePc pc;
  pc.Disk("sda", DiskBus::Ahci);
  const Waited waited = Settle(pc, "30");
  EXPECT_GE(waited.Seconds, 0) << waited.Out;
  EXPECT_LT(waited.Seconds, 0.8) << waited.Out;
}

// Whatever is plugged in, the hubs are given a second to find the devices
// behind them; a storage device whose disk is there, or that no disk
// driver serves, adds nothing to it.
TEST_F(SettleUsbStorage, WithNoDiskToComeTheWaitEndsAfterOneSecond) {
  const struct {
    const char* Name;
    std::function<void(FakePc&)> Plug;
    const char* Disks;
  } cases[] = {
      {"a host controller alone", [](FakePc& pc) { pc.UsbController(); }, ""},
      {"a USB disk that is there", [](FakePc& pc) { pc.Disk("sdb", DiskBus::Usb); }, "sdb\n"},
      {"a USB CD drive (no sr_mod)", [](FakePc& pc) { pc.UsbOpticalDrive(); }, ""},
      {"a storage interface no driver took", [](FakePc& pc) { pc.StorageInterfaceWithoutDriver(); }, ""},
  };
  for (const auto& c : cases) {
    FakePc pc;
    c.Plug(pc);
    const Waited waited = Settle(pc, "30");
    EXPECT_GE(waited.Seconds, 1.0) << c.Name << "\n" << waited.Out;
    EXPECT_LT(waited.Seconds, 4.0) << c.Name << "\n" << waited.Out;
    EXPECT_EQ(waited.Disks, c.Disks) << c.Name;
  }
}

// The disk comes 2 s after the wait began, as a disk behind usb-storage
// does after its delay_use: the wait ends once it is there.
TEST_F(SettleUsbStorage, TheWaitEndsOnceEveryStorageDeviceHasItsDisk) {
  FakePc pc;
  pc.Disk("sdb", DiskBus::Usb);
  pc.Disk("sdc", DiskBus::Usb);
  const std::string host = pc.UsbHost("sdc");
  const Waited waited = Settle(pc, "30", "mv '" + host + "' /tmp/host; (sleep 2; mv /tmp/host '" + host + "') & ");
  EXPECT_GE(waited.Seconds, 2.0) << waited.Out;
  EXPECT_LT(waited.Seconds, 6.0) << waited.Out;
  EXPECT_EQ(waited.Disks, "sdb\nsdc\n") << waited.Out;
}

// A dock without a drive: its interface never shows a disk.
TEST_F(SettleUsbStorage, AStorageDeviceWithoutADiskHoldsTheBootUntilTheLimit) {
  FakePc pc;
  pc.Disk("sdb", DiskBus::Usb);
  pc.StorageInterfaceAlone();
  const Waited waited = Settle(pc, "3");
  EXPECT_GE(waited.Seconds, 3.0) << waited.Out;
  EXPECT_LT(waited.Seconds, 6.0) << waited.Out;
  EXPECT_EQ(waited.Disks, "sdb\n") << waited.Out;
}

}  // namespace
