// The check that a command block is still free, before each command: one per
// IDENTIFY DEVICE or SMART command, just before the command's first access to the block, and
// none inside the polls that follow (a live platform checks its drivers on
// it, which must not slow a wait).
#include <gtest/gtest.h>

#include "ata/identify.h"
#include "ata/smart.h"
#include "support/ata_fixture.h"

namespace {

// What the log shows around each check: the base it named, the access
// that followed it, and the commands written between it and the next.
struct FreeCheck {
  uint16_t Base;
  std::string Next;
  int Commands;
};

std::vector<FreeCheck> FreeChecks() {
  std::vector<FreeCheck> checks;
  const std::vector<PortCommandStart>& starts = Machine.Ports.CommandStarts;
  for (size_t i = 0; i < starts.size(); ++i) {
    const size_t end = i + 1 < starts.size() ? starts[i + 1].BeforeAccess : Log().size();
    FreeCheck n{starts[i].BasePort, "none", 0};
    if (starts[i].BeforeAccess < Log().size()) n.Next = DescribePortAccess(Log()[starts[i].BeforeAccess]);
    for (size_t a = starts[i].BeforeAccess; a < end; ++a)
      n.Commands += Log()[a].Direction == PortDirection::Write && Log()[a].Port == starts[i].BasePort + 7;
    checks.push_back(n);
  }
  return checks;
}

void ExpectFreeChecks(const std::vector<FreeCheck>& expected) {
  const std::vector<FreeCheck> got = FreeChecks();
  ASSERT_EQ(got.size(), expected.size()) << DescribePortLog(Log());
  for (size_t i = 0; i < got.size(); ++i) {
    SCOPED_TRACE("check " + std::to_string(i));
    EXPECT_EQ(got[i].Base, expected[i].Base);
    EXPECT_EQ(got[i].Next, expected[i].Next);
    EXPECT_EQ(got[i].Commands, expected[i].Commands);
  }
}

}  // namespace

using PortBlockFreeCheck = AtaFixture;

// The commands of a choice and a switch: each has its check, in front of
// its first access (the device select of IDENTIFY, the readiness read of a
// SMART command), and each check covers exactly one command.
TEST_F(PortBlockFreeCheck, OneBeforeEachCommandOfChoiceAndSwitch) {
  SimAddDrive(0x170, 1, {.BusyTicks = 2});
  UseDrive(0x170, 1);
  IdentifyBlock identify;
  ASSERT_TRUE(AtaIdentify(0x170, 1, identify));
  ASSERT_TRUE(SmartReadAll());
  ASSERT_TRUE(SmartSetEnabled(true));
  ASSERT_TRUE(SmartSetAutoOffline(true));
  ASSERT_TRUE(AtaIdentify(0x170, 1, identify));
  ASSERT_TRUE(SmartReadData());
  const FreeCheck identifyCheck{0x170, "W 176 Device/Head B0", 1};
  const FreeCheck smartCheck{0x170, "R 177 Status 50", 1};
  ExpectFreeChecks({identifyCheck,
                    smartCheck,  // SMART ENABLE OPERATIONS
                    smartCheck,  // READ ATTRIBUTE THRESHOLDS
                    smartCheck,  // READ DATA
                    smartCheck,  // ENABLE OPERATIONS
                    smartCheck,  // ENABLE/DISABLE AUTOMATIC OFF-LINE
                    identifyCheck,
                    smartCheck});
}

// Waits that run out their limits poll hundreds of times; still one check
// a command, and a command that never reaches its Command write has one too.
TEST_F(PortBlockFreeCheck, NoneInsideAWaitsPolls) {
  Hang(SimAddDrive(0x1F0, 0));
  UseDrive(0x1F0, 0);
  IdentifyBlock identify;
  EXPECT_FALSE(AtaIdentify(0x1F0, 0, identify));
  EXPECT_FALSE(SmartSetEnabled(true));
  ASSERT_GT(Log().size(), 500u);
  ExpectFreeChecks({{0x1F0, "W 1F6 Device/Head A0", 0}, {0x1F0, "R 1F7 Status 80", 0}});
}
