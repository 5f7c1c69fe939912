// The replay build's IDENTIFY and SMART operations: answers from the file
// and the DriveRecord, never from the drive, even with one attached.
#include <gtest/gtest.h>

#include "ata/identify.h"
#include "ata/replay.h"
#include "ata/smart.h"
#include "platform/sim/model/sim_channels.h"
#include "support/replay_files.h"

namespace {

// Real drives behind the legacy positions, so that any port access would
// reach one, and a file of 497 records.
void Fresh() {
  // The file put in last holds records 0 to 496, so 1F0h, which is 496, is the last base port it
  // can answer for.
  SimReset();
  AtaStartup();
  SimAddDrive(0x1F0, 0);
  SimAddDrive(0x1F0, 1);
  SimAddDrive(0x170, 0);
  PutReplayFile(TestFile(497));
}

// The log is printed on failure, so an unwanted access can be traced to its port and value.
void ExpectNoPortAccess() { EXPECT_TRUE(Machine.Ports.Accesses.empty()) << DescribePortLog(Machine.Ports.Accesses); }

TEST(AtaIdentify, LoadsTheRecordOfTheBasePortAndLeavesTheBufferAlone) {
  Fresh();
  struct Row {
    uint16_t Base;
    uint8_t Unit;
    bool Result;
    uint32_t Record;
  };
  // The record number is the base port itself: 1F0h is 496, 170h is 368 and 100h is 256, whichever
  // unit asks. No drive sits at 100h, yet the file answers. 3F0h would be record 1008, past the
  // end, and fails.
  const Row rows[] = {{0x1F0, 0, true, 496},
                      {0x1F0, 1, true, 496},
                      {0x170, 0, true, 368},
                      {0x170, 1, true, 368},
                      {0x100, 0, true, 256},
                      {0x3F0, 0, false, 0}};
  for (const Row& row : rows) {
    SCOPED_TRACE(testing::Message() << std::hex << row.Base << "/" << int(row.Unit));
    IdentifyBlock scratch;
    // The pattern shows that the caller's buffer is not written, on success or on failure.
    std::memset(scratch.Bytes, 0xA5, sizeof scratch.Bytes);
    // The marker makes a stale record visible: a load must replace it with the file's record, a
    // failure must leave zeros.
    SetRecord(MarkerRecord());

    EXPECT_EQ(AtaIdentify(row.Base, row.Unit, scratch), row.Result);
    EXPECT_EQ(RecordNow(), row.Result ? TestRecord(row.Record) : std::vector<uint8_t>(RecordBytes, 0));
    EXPECT_EQ(std::vector<uint8_t>(scratch.Bytes, scratch.Bytes + 512), std::vector<uint8_t>(512, 0xA5));
  }
  ExpectNoPortAccess();
}

TEST(AtaIdentify, TheRecordsOwnIdentifyBlockHoldsTheLoadedDataWithThePortAndUnitOfTheFile) {
  Fresh();
  std::vector<uint8_t> record = TestRecord(496);
  // The base port is stored low byte first at offset 2, so F0h 01h reads as 1F0h; the unit follows
  // at offset 4.
  record[2] = 0xF0, record[3] = 0x01, record[4] = 0;  // stored: 1F0h master
  std::vector<uint8_t> file = TestFile(497);
  std::copy(record.begin(), record.end(), file.end() - RecordBytes);
  PutReplayFile(file);

  DriveRecord.BasePort = 0x1F0;
  DriveRecord.Unit = 1;  // the slave asks
  // The arguments come from the very record that the load overwrites, so afterwards the unit is
  // the file's 0 and not the 1 that was asked for.
  ASSERT_TRUE(AtaIdentify(DriveRecord.BasePort, DriveRecord.Unit, DriveRecord.Identify));
  EXPECT_EQ(+DriveRecord.BasePort, 0x1F0);
  EXPECT_EQ(DriveRecord.Unit, 0);
  EXPECT_EQ(RecordNow(), record);
  ExpectNoPortAccess();
}

TEST(SmartCommands, SwitchesFailWithoutTouchingThePorts) {
  Fresh();
  DriveRecord.BasePort = 0x1F0;
  for (bool enable : {true, false}) {
    SCOPED_TRACE(enable);
    EXPECT_FALSE(SmartSetEnabled(enable));
    EXPECT_FALSE(SmartSetAutoOffline(enable));
  }
  ExpectNoPortAccess();
}

TEST(SmartCommands, ReadsAnswerFromTheFirstWordOfTheRecordsBlocks) {
  Fresh();
  struct Row {
    const char* Name;
    uint16_t thresholdsWord0, DataWord0;
    bool thresholds, data, All;
  };
  // A block counts as present if its first word is not zero, whichever byte is set: 0100h is
  // stored as 00h 01h and still counts. SmartReadAll needs both blocks.
  const Row rows[] = {
      {"both present", 0x0001, 0x0010, true, true, true},
      {"only the high bytes set", 0x0100, 0x8000, true, true, true},
      {"no thresholds", 0x0000, 0x0010, false, true, false},
      {"no data", 0x0010, 0x0000, true, false, false},
      {"neither", 0x0000, 0x0000, false, false, false},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.Name);
    // With FFh everywhere else, only the first words set below can make a read fail.
    std::memset(&DriveRecord, 0xFF, sizeof DriveRecord);
    DriveRecord.BasePort = 0x1F0;
    DriveRecord.Unit = 0;
    DriveRecord.Thresholds.Bytes[0] = static_cast<uint8_t>(row.thresholdsWord0);
    DriveRecord.Thresholds.Bytes[1] = static_cast<uint8_t>(row.thresholdsWord0 >> 8);
    DriveRecord.SmartData.Bytes[0] = static_cast<uint8_t>(row.DataWord0);
    DriveRecord.SmartData.Bytes[1] = static_cast<uint8_t>(row.DataWord0 >> 8);
    std::vector<uint8_t> before = RecordNow();

    EXPECT_EQ(SmartReadThresholds(), row.thresholds);
    EXPECT_EQ(SmartReadData(), row.data);
    EXPECT_EQ(SmartReadAll(), row.All);
    EXPECT_EQ(RecordNow(), before);
  }
  // The reads answer from memory alone and do not go back to the replay file.
  EXPECT_TRUE(Machine.Files.Calls.empty());
  ExpectNoPortAccess();
}

}  // namespace
