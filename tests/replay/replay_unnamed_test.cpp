// ReplayMode true with an empty ReplayFileName: IDENTIFY probes the drive,
// the SMART operations still answer from the DriveRecord.
#include <gtest/gtest.h>

#include "ata/identify.h"
#include "ata/replay.h"
#include "ata/smart.h"
#include "platform/sim/model/sim_channels.h"
#include "support/file_calls.h"
#include "support/replay_files.h"

namespace {

TEST(AtaIdentify, ProbesTheDriveWhenTheReplayFileNameIsEmpty) {
  SimReset();
  AtaStartup();
  SimDriveSetup setup;
  setup.Model = "LIVE MODEL";
  SimAddDrive(0x1F0, 0, setup);
  PutReplayFile(TestFile(497));
  Machine.Files.Files[""] = SimFile{};  // even a file by the empty name is not looked at

  ASSERT_TRUE(AtaIdentify(0x1F0, 0, DriveRecord.Identify));
  EXPECT_EQ(std::string(reinterpret_cast<const char*>(DriveRecord.Identify.Bytes + 54), 10), "LIVE MODEL");
  EXPECT_EQ(Machine.Ports.Accesses.front().Port, 0x1F6);
  EXPECT_TRUE(Machine.Files.Calls.empty()) << SimFileCallsText(Machine.Files);
  EXPECT_EQ(ReplayRecordCount, 0);
}

TEST(SmartCommands, AnswerFromTheRecordWhateverTheFileName) {
  SimReset();
  AtaStartup();
  SimAddDrive(0x1F0, 0);
  DriveRecord.BasePort = 0x1F0;
  DriveRecord.Thresholds.Bytes[0] = 1;
  DriveRecord.SmartData.Bytes[1] = 1;

  EXPECT_FALSE(SmartSetEnabled(true));
  EXPECT_FALSE(SmartSetAutoOffline(true));
  EXPECT_TRUE(SmartReadAll());
  DriveRecord.SmartData.Bytes[1] = 0;
  EXPECT_FALSE(SmartReadData());
  EXPECT_TRUE(Machine.Ports.Accesses.empty()) << DescribePortLog(Machine.Ports.Accesses);
}

}  // namespace
