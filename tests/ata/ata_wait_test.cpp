// AtaReadStatus, AtaReadError, AtaWaitReady, AtaWaitComplete.
#include <gtest/gtest.h>

#include "ata/task_file_waits.h"
#include "platform/ports.h"
#include "support/ata_fixture.h"

namespace {

constexpr uint16_t Base = 0x1F0;
constexpr uint8_t DriveError = 0x04;

// Status values and tick readings forced on the drive at 1F0h; its Error
// register holds 04h.
struct WaitCase {
  const char* Name;
  std::vector<uint8_t> Statuses;
  std::vector<uint32_t> Ticks;  // the start reading first
  bool Result;
  size_t StatusReads;
};

void Prepare(const WaitCase& c) {
  SimReset();
  AtaStartup();
  SimAddDrive(Base, 0).Error = DriveError;
  SimChannel& ch = Machine.Ata.Channels.at(Base);
  ch.ForcedStatus.assign(c.Statuses.begin(), c.Statuses.end());
  Machine.Clock.ForcedReadings.assign(c.Ticks.begin(), c.Ticks.end());
  UseDrive(Base, 0);
  LastError = 0x77;
}

// The wait read Status exactly StatusReads times, then Error once if it
// failed, took exactly the given readings, and left LastStatus/LastError.
void Check(const WaitCase& c, bool result) {
  EXPECT_EQ(result, c.Result);
  std::vector<PortAccess> expected;
  for (size_t i = 0; i < c.StatusReads; ++i) expected.push_back(LogRead(Base + 7, c.Statuses[i]));
  if (!c.Result) expected.push_back(LogRead(Base + 1, DriveError));
  EXPECT_TRUE(LogIs(expected));
  EXPECT_EQ(Machine.Clock.Readings, c.Ticks);
  EXPECT_EQ(LastStatus, c.Statuses[c.StatusReads - 1]);
  EXPECT_EQ(LastError, c.Result ? 0 : DriveError);
}

}  // namespace

using AtaWait = AtaFixture;

TEST_F(AtaWait, WaitCompleteCases) {
  const WaitCase cases[] = {
      {"aborted command: ERR and DRDY with BSY clear completes", {0x51}, {100}, true, 1},
      {"ERR on the second read of a pass fails before the limit", {0x80, 0x81}, {100, 101}, false, 2},
      {"ERR beside BSY on the first read is not looked at", {0x81, 0x80, 0x50}, {100, 101}, true, 3},
      {"BSY that clears on the next pass", {0x80, 0x80, 0x50}, {100, 150}, true, 3},
      {"exactly the limit (80) has not run out", {0x80, 0x80, 0x50}, {100, 180}, true, 3},
      {"81 ticks run out, before the second read", {0x80, 0x81}, {100, 181}, false, 1},
      {"the count wraps: E = 80 across 2^32", {0x80, 0x80, 0x50}, {0xFFFFFFF0u, 0x40}, true, 3},
      {"the count wraps: E = 81 across 2^32", {0x80}, {0xFFFFFFF0u, 0x41}, false, 1},
      {"a reading before the start is E < 0, read signed: not run out", {0x80, 0x80, 0x50}, {100, 50}, true, 3},
  };
  for (const WaitCase& c : cases) {
    SCOPED_TRACE(c.Name);
    Prepare(c);
    Check(c, AtaWaitComplete(5));
  }
}

TEST_F(AtaWait, WaitCompleteLimitIs16TimesFactor) {
  const WaitCase c = {"factor 10: 160 ticks pass, 161 run out", {0x80, 0x80, 0x80}, {7, 167, 168}, false, 3};
  Prepare(c);
  Check(c, AtaWaitComplete(10));
}

TEST_F(AtaWait, WaitReadyCases) {
  const WaitCase cases[] = {
      {"ready at once", {0x50, 0x50}, {100, 100}, true, 2},
      {"10 ticks to clear BSY, 10 more to set DRDY: each phase has its own clock",
       {0x80, 0x00, 0x00, 0x40},
       {0, 10, 10, 20},
       true,
       4},
      {"BSY phase: 16 ticks pass, 17 run out", {0x80, 0x80}, {100, 116, 117}, false, 2},
      {"DRDY phase: 16 ticks pass, 17 run out", {0x00, 0x00, 0x00}, {100, 100, 116, 117}, false, 3},
      {"the DRDY phase does not look at BSY again", {0x00, 0xC0}, {100, 100}, true, 2},
      {"neither phase looks at ERR", {0x01, 0x41}, {100, 100}, true, 2},
  };
  for (const WaitCase& c : cases) {
    SCOPED_TRACE(c.Name);
    Prepare(c);
    Check(c, AtaWaitReady());
  }
}

// A drive that clears BSY 20 ticks after its command completes within
// factor 5; one that stays busy makes the wait give up at the first poll
// that counts 81 ticks, never before.
TEST_F(AtaWait, WaitCompleteOnTheDriveModel) {
  for (uint32_t busy : {20u, 100u}) {
    SCOPED_TRACE("busy for " + std::to_string(busy) + " ticks");
    SimReset();
    AtaStartup();
    SimAddDrive(Base, 0, {.BusyTicks = busy});
    UseDrive(Base, 0);
    PortWriteByte(Base + 4, 0x4F);
    PortWriteByte(Base + 5, 0xC2);
    PortWriteByte(Base + 1, 0xD8);
    PortWriteByte(Base + 7, 0xB0);
    Machine.Clock.Readings.clear();
    const bool done = AtaWaitComplete(5);
    const std::vector<uint32_t>& r = Machine.Clock.Readings;
    if (busy == 20) {
      EXPECT_TRUE(done);
      EXPECT_EQ(ReadingSpan(), 20);
      EXPECT_EQ(LastStatus, 0x50);
    } else {
      EXPECT_FALSE(done);
      EXPECT_EQ(ReadingSpan(), 81);
      EXPECT_LE(static_cast<int32_t>(r[r.size() - 2] - r.front()), 80);
      EXPECT_EQ(LastStatus, 0x80);
      EXPECT_EQ(Log().back().Port, Base + 1);  // the one Error read ends it
    }
  }
}

// No channel at the port: the bus floats at FFh. A channel whose selected
// position is empty reads 00h.
TEST_F(AtaWait, FloatingBusAndEmptyPosition) {
  UseDrive(0x170, 0);
  EXPECT_FALSE(AtaWaitComplete(10));  // FFh shows ERR on the first pass's second read
  EXPECT_TRUE(LogIs({LogRead(0x177, 0xFF), LogRead(0x177, 0xFF), LogRead(0x171, 0xFF)}));
  EXPECT_EQ(LastError, 0xFF);

  Machine.Clock.Readings.clear();
  EXPECT_FALSE(AtaWaitReady());
  EXPECT_EQ(ReadingSpan(), 17);

  SimAddChannel(0x170);
  Machine.Ports.Accesses.clear();
  EXPECT_TRUE(AtaWaitComplete(10));
  EXPECT_TRUE(LogIs({LogRead(0x177, 0x00)}));

  Machine.Clock.Readings.clear();
  EXPECT_FALSE(AtaWaitReady());  // BSY clear at once, DRDY never
  const std::vector<uint32_t>& r = Machine.Clock.Readings;
  EXPECT_EQ(r.back() - r[1], 17u);  // counted from the DRDY phase's own start
}

// The monotonic count wraps at 2^32; a wait that starts 5 ticks before it
// still ends at its limit.
TEST_F(AtaWait, WaitAcrossTheWrapEndsAtItsLimit) {
  SimClockSet(0xFFFFFFFBu);
  SimAddDrive(Base, 0, {.Faults = {{SimAtaCommand::SmartEnable, SimFaultResult::Busy}}});
  UseDrive(Base, 0);
  PortWriteByte(Base + 4, 0x4F);
  PortWriteByte(Base + 5, 0xC2);
  PortWriteByte(Base + 1, 0xD8);
  PortWriteByte(Base + 7, 0xB0);
  EXPECT_FALSE(AtaWaitComplete(10));
  EXPECT_EQ(Machine.Clock.Readings.front(), 0xFFFFFFFBu);
  EXPECT_EQ(Machine.Clock.Readings.back(), 156u);  // 161 ticks later, past the wrap
  Machine.Clock.Readings.clear();
  EXPECT_FALSE(AtaWaitReady());
  EXPECT_EQ(ReadingSpan(), 17);
}
