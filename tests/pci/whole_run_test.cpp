#include <gtest/gtest.h>

#include "dialogue/dialogue.h"
#include "support/machine_run.h"
#include "support/pci_machine.h"
#include "support/port_accesses.h"
#include "support/screen.h"

namespace {

// kestrow-machine(5)'s RAID controller at device 4, whose primary channel (C000h,
// control block C100h) holds one drive; nothing on the legacy channels.
const std::string RaidMachine = "{" + PinnedPciSections + R"(,
  "channels": [ { "base": "C000h",
                  "drives": [ { "unit": 0, "model": "RAID DISK", "serial": "R0001",
                                "auto_offline": { "capable": true, "enabled": false } } ] } ]
})";

// Whether the log holds these writes in this order (other accesses between).
bool WritesInOrder(const std::vector<PortAccess>& log, const std::vector<PortAccess>& writes) {
  size_t next = 0;
  for (const PortAccess& a : log)
    if (next < writes.size() && SameAccess(a, writes[next])) ++next;
  return next == writes.size();
}

TEST(PciWholeRun, DriveOnRaidControllerSwitchedOn) {
  EXPECT_EQ(RunMachine(RaidMachine, "5\r1").ExitCode, 0);

  // The probe: four silent legacy slots, the controller's master as slot 5,
  // then its silent slave and the silent secondary channel (C200h). Port
  // 100h was silent too, so there is no slot 9.
  const std::string written = WrittenMarkup();
  const std::string probe =
      "\\15\\Please wait...\\7\\\r\n"
      "\\12\\|\b/\b-\b\\\\\b\\7\\ 5) \\14\\C000h\\2\\/\\14\\0\\2\\. \\15\\RAID DISK\\2\\ "
      "(\\14\\R0001\\2\\)\\7\\\r\n"
      "\\12\\|\b/\b-\b\\7\\\r   \n\r";
  EXPECT_NE(written.find(probe), std::string::npos) << written;
  EXPECT_EQ(DriveCount, 8);

  EXPECT_EQ(ScreenRow(1), "\\2\\Model: \\15\\RAID DISK  \\2\\S/N: \\15\\R0001");
  EXPECT_EQ(ScreenRow(15), "\\15\\Switching successfull.") << ScreenDump();
  const SimDrive* drive = SimFindDrive(0xC000, 0);
  ASSERT_NE(drive, nullptr);
  EXPECT_TRUE(drive->AutoOfflineEnabled());
  // SMART ENABLE/DISABLE AUTOMATIC OFF-LINE (B0h, DBh, F8h) reached the
  // controller's command block, not a legacy one.
  EXPECT_TRUE(WritesInOrder(Machine.Ports.Accesses,
                            {LogWrite(0xC001, 0xDB),
                             LogWrite(0xC002, 0xF8),
                             LogWrite(0xC004, 0x4F),
                             LogWrite(0xC005, 0xC2),
                             LogWrite(0xC006, 0xA0),
                             LogWrite(0xC007, 0xB0)}))
      << DescribePortLog(Machine.Ports.Accesses);
}

}  // namespace
