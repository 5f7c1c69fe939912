// AtaIdentify: the port sequence, the polls, the byte exchange, the zero
// fill and IdentifyWord47.
#include <gtest/gtest.h>

#include <cstring>

#include "ata/identify.h"
#include "support/ata_fixture.h"

namespace {

std::vector<PortAccess> IdentifyData(uint16_t base, const SimDrive& d) {
  std::vector<PortAccess> reads;
  for (uint16_t w : d.Identify) reads.push_back(LogReadWord(base, w));
  return reads;
}

bool AllZero(const IdentifyBlock& b) {
  for (uint8_t x : b.Bytes) {
    if (x != 0) return false;
  }
  return true;
}

std::string Text(const IdentifyBlock& b, int offset, int length) {
  return std::string(reinterpret_cast<const char*>(b.Bytes + offset), length);
}

// Ticks from the data poll's start (the second reading, when the BSY poll
// found BSY clear at once) to its last reading.
int32_t DataPollSpan() {
  const std::vector<uint32_t>& r = Machine.Clock.Readings;
  return static_cast<int32_t>(r.back() - r[1]);
}

}  // namespace

// The suite goes by the operation's name; inside it the operation is
// ::AtaIdentify.
namespace suite {
using AtaIdentify = AtaFixture;

// A drive at 1F0h answers at once: select, two status reads, select again,
// ECh, two status reads of 58h, then 256 Data reads and nothing more.
TEST_F(AtaIdentify, PortSequenceMasterAndSlave) {
  for (uint8_t unit : {0, 1}) {
    SCOPED_TRACE("unit " + std::to_string(unit));
    SimReset();
    AtaStartup();
    const SimDrive& d = SimAddDrive(0x1F0, unit);
    const uint8_t sel = unit == 0 ? 0xA0 : 0xB0;
    EXPECT_TRUE(::AtaIdentify(0x1F0, unit, DriveRecord.Identify));
    EXPECT_TRUE(LogIs(std::vector<PortAccess>{LogWrite(0x1F6, sel),
                                              LogRead(0x1F7, 0x50),
                                              LogRead(0x1F7, 0x50),
                                              LogWrite(0x1F6, sel),
                                              LogWrite(0x1F7, 0xEC),
                                              LogRead(0x1F7, 0x58),
                                              LogRead(0x1F7, 0x58)} +
                      IdentifyData(0x1F0, d)));
    // 58h at the first read of the data poll: no waiting, only the two starts.
    EXPECT_EQ(Machine.Clock.Readings.size(), 2u);
  }
}

// Serial, firmware and model as a drive delivers them (first character in
// the high byte) read in order after the exchange; every other word keeps
// the order it came in.
TEST_F(AtaIdentify, ByteExchangeOfTextWords) {
  SimDrive& d =
      SimAddDrive(0x1F0, 0, {.Model = "WDC WD400BB-00DEA0", .Serial = "WD-WMAD12345678", .Firmware = "05.03E05"});
  for (int w = 0; w < 256; ++w) {
    if (!((w >= 10 && w <= 19) || (w >= 23 && w <= 47) || w == 255))
      d.Identify[w] = static_cast<uint16_t>(0x0100 * w + 0x11);
  }
  SimSealIdentify(d.Identify);
  ASSERT_TRUE(::AtaIdentify(0x1F0, 0, DriveRecord.Identify));
  const IdentifyBlock& b = DriveRecord.Identify;
  EXPECT_EQ(Text(b, 20, 20), "WD-WMAD12345678     ");
  EXPECT_EQ(Text(b, 46, 8), "05.03E05");
  EXPECT_EQ(Text(b, 54, 40), "WDC WD400BB-00DEA0                      ");
  EXPECT_EQ(b.Bytes[20], d.Identify[10] >> 8);  // W from the high byte of word 10
  EXPECT_EQ(b.Bytes[21], d.Identify[10] & 0xFF);
  for (int w = 0; w < 256; ++w) {
    if ((w >= 10 && w <= 19) || (w >= 23 && w <= 46)) continue;
    SCOPED_TRACE("word " + std::to_string(w));
    EXPECT_EQ(b.Word(w), d.Identify[w]);
  }
  // The record's own offsets: serial at 27, model at 61, word 47 at 101.
  const auto* record = reinterpret_cast<const uint8_t*>(&DriveRecord);
  EXPECT_EQ(std::memcmp(record + 27, "WD-WMAD12345678", 15), 0);
  EXPECT_EQ(std::memcmp(record + 61, "WDC WD400BB", 11), 0);
  EXPECT_EQ(record[101] | record[102] << 8, 0x8010);
  EXPECT_EQ(+DriveRecord.IdentifyWord47, 0x8010);
}

// Into a scratch buffer (the probe at 100h): only IdentifyWord47 of the
// record changes. LastStatus, LastError, BasePort and Unit stay.
TEST_F(AtaIdentify, ScratchBufferChangesOnlyWord47) {
  SimAddDrive(0x100, 0, {.Word47 = 0x8020});
  std::memset(&DriveRecord, 0x5A, sizeof DriveRecord);
  LastStatus = 0x12;
  LastError = 0x34;
  DriveRecordLayout before = DriveRecord;
  IdentifyBlock scratch;
  ASSERT_TRUE(::AtaIdentify(0x100, 0, scratch));
  EXPECT_EQ(scratch.Word(47), 0x8020);
  EXPECT_EQ(+DriveRecord.IdentifyWord47, 0x8020);
  before.IdentifyWord47 = 0x8020;
  EXPECT_EQ(std::memcmp(&before, &DriveRecord, sizeof DriveRecord), 0);
  EXPECT_EQ(LastStatus, 0x12);
  EXPECT_EQ(LastError, 0x34);
}

struct FailCase {
  const char* Name;
  uint16_t Base;
  bool AddDrive;  // a master at Base (else: none, or only the channel)
  bool AddChannel;
  SimFaultResult Fault;  // on IDENTIFY, when FaultOn
  bool FaultOn;
  std::vector<uint8_t> Statuses;  // forced Status reads
  size_t Writes;                  // 1: failed in the BSY poll, 3: in the data poll
};

// Every failure leaves 512 zero bytes, also in the record's own block,
// keeps IdentifyWord47, reads no data, and comes at the first poll 33
// ticks after the poll's start.
TEST_F(AtaIdentify, FailuresZeroFillAfterTheFullLimit) {
  const FailCase cases[] = {
      {"floating bus (FFh): BSY never clears", 0x170, false, false, {}, false, {}, 1},
      {"empty position (00h): never 58h", 0x1F0, false, true, {}, false, {}, 3},
      {"drive that aborts IDENTIFY (51h)", 0x1F0, true, true, SimFaultResult::Abort, true, {}, 3},
      {"drive that hangs on IDENTIFY", 0x1F0, true, true, SimFaultResult::Busy, true, {}, 3},
      {"59h: ERR as well", 0x1F0, true, true, {}, false, std::vector<uint8_t>(700, 0x59), 3},
      {"5Bh: IDX and ERR", 0x1F0, true, true, {}, false, std::vector<uint8_t>(700, 0x5B), 3},
      {"78h: DF as well", 0x1F0, true, true, {}, false, std::vector<uint8_t>(700, 0x78), 3},
      {"50h: no DRQ", 0x1F0, true, true, {}, false, std::vector<uint8_t>(700, 0x50), 3},
      {"48h: no DSC", 0x1F0, true, true, {}, false, std::vector<uint8_t>(700, 0x48), 3},
  };
  for (const FailCase& c : cases) {
    SCOPED_TRACE(c.Name);
    SimReset();
    AtaStartup();
    if (c.AddChannel) SimAddChannel(c.Base);
    if (c.AddDrive) {
      SimDriveSetup setup;
      if (c.FaultOn) setup.Faults = {{SimAtaCommand::Identify, c.Fault}};
      SimAddDrive(c.Base, 0, setup);
    }
    if (c.AddChannel) Machine.Ata.Channels.at(c.Base).ForcedStatus.assign(c.Statuses.begin(), c.Statuses.end());
    std::memset(&DriveRecord.Identify, 0xAA, 512);
    DriveRecord.IdentifyWord47 = 0x1234;
    EXPECT_FALSE(::AtaIdentify(c.Base, 0, DriveRecord.Identify));
    EXPECT_TRUE(AllZero(DriveRecord.Identify));
    EXPECT_EQ(+DriveRecord.IdentifyWord47, 0x1234);
    EXPECT_EQ(CountWrites(), c.Writes);
    for (const PortAccess& a : Log()) EXPECT_NE(a.Width, 16) << DescribePortAccess(a);
    if (c.Writes == 1) {
      EXPECT_EQ(ReadingSpan(), 33);
    } else {
      EXPECT_EQ(DataPollSpan(), 33);
    }
    const std::vector<uint32_t>& r = Machine.Clock.Readings;
    EXPECT_LE(static_cast<int32_t>(r[r.size() - 2] - (c.Writes == 1 ? r[0] : r[1])), 32);
    // The poll's last read, then one fresh read decides.
    EXPECT_EQ(Log().back().Port, c.Base + 7);
  }
}

// The obsolete IDX and CORR bits are not judged: a drive whose index pulse
// falls on the poll's read or on the fresh read after it is still read at
// once. Only the data poll and its fresh read are forced.
TEST_F(AtaIdentify, IndexAndCorrectionBitsAreNotJudged) {
  const std::vector<uint8_t> endings[] = {{0x5A, 0x58}, {0x58, 0x5A}, {0x5C, 0x5E}, {0x5E, 0x5C}};
  for (const std::vector<uint8_t>& ending : endings) {
    SCOPED_TRACE(testing::Message() << std::hex << int(ending[0]) << "h, then " << int(ending[1]) << "h");
    SimReset();
    AtaStartup();
    const SimDrive& d = SimAddDrive(0x1F0, 0);
    Machine.Ata.Channels.at(0x1F0).ForcedStatus = {0x50, 0x50, ending[0], ending[1]};
    ASSERT_TRUE(::AtaIdentify(0x1F0, 0, DriveRecord.Identify));
    EXPECT_TRUE(LogIs(std::vector<PortAccess>{LogWrite(0x1F6, 0xA0),
                                              LogRead(0x1F7, 0x50),
                                              LogRead(0x1F7, 0x50),
                                              LogWrite(0x1F6, 0xA0),
                                              LogWrite(0x1F7, 0xEC),
                                              LogRead(0x1F7, ending[0]),
                                              LogRead(0x1F7, ending[1])} +
                      IdentifyData(0x1F0, d)));
  }
}

// A drive that becomes ready just as a poll's limit runs out is taken: the
// decision rests on the fresh read after the poll.
TEST_F(AtaIdentify, ReadyJustAsTheLimitRunsOut) {
  struct Case {
    const char* Name;
    std::vector<uint8_t> Statuses;
    std::vector<uint32_t> Ticks;
  };
  const Case cases[] = {
      {"BSY poll: BSY until the reading that runs out", {0x80, 0x80}, {500, 532, 533, 600}},
      {"data poll: no 58h until the reading that runs out", {0x50, 0x50, 0x50, 0x50}, {500, 500, 532, 533}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.Name);
    SimReset();
    AtaStartup();
    const SimDrive& d = SimAddDrive(0x1F0, 0);
    Machine.Ata.Channels.at(0x1F0).ForcedStatus.assign(c.Statuses.begin(), c.Statuses.end());
    Machine.Clock.ForcedReadings.assign(c.Ticks.begin(), c.Ticks.end());
    ASSERT_TRUE(::AtaIdentify(0x1F0, 0, DriveRecord.Identify));
    EXPECT_EQ(Machine.Clock.Readings, c.Ticks);
    EXPECT_EQ(DriveRecord.Identify.Word(0), d.Identify[0]);
  }
}

// The monotonic count wraps at 2^32: a probe of an empty position that
// starts 5 ticks before still ends 33 ticks into its poll.
TEST_F(AtaIdentify, PollAcrossTheWrap) {
  SimClockSet(0xFFFFFFFBu);
  EXPECT_FALSE(::AtaIdentify(0x170, 1, DriveRecord.Identify));
  EXPECT_EQ(Machine.Clock.Readings.front(), 0xFFFFFFFBu);
  EXPECT_EQ(Machine.Clock.Readings.back(), 28u);
  EXPECT_EQ(CountWrites(), 1u);
  EXPECT_TRUE(SameAccess(Log().front(), LogWrite(0x176, 0xB0)));
}

}  // namespace suite
