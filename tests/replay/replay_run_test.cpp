// Whole runs of the replay build: the drive list, the status screen and the
// switch attempts come from QUINDAX.IDE, with drives on the simulated PC that
// nothing may touch.
#include <gtest/gtest.h>

#include "dialogue/dialogue.h"
#include "platform/sim/model/sim_channels.h"
#include "support/keys.h"
#include "support/replay_files.h"
#include "support/run.h"
#include "support/screen.h"

namespace {

// What a test wants a stored record to say. The defaults describe a drive that can be switched and
// is disabled, and a test changes just the field it is about. BasePort and Unit are the ones
// written into the record, not the place it takes in the file.
struct Captured {
  uint16_t BasePort;
  uint8_t Unit;
  std::string model, Serial;
  bool Capable = true, enabled = false;
  uint16_t ThresholdsWord0 = 0x0010, dataWord0 = 0x0010;
};

// A record as a capture stores it: text in reading order, SMART data with
// the off-line bits.
std::vector<uint8_t> RecordOf(const Captured& c) {
  // Every byte not set below stays zero.
  DriveRecordLayout r{};
  r.BasePort = c.BasePort;
  r.Unit = c.Unit;
  // Both text fields are filled with blanks first because the copies below bring only the
  // characters of the string, without padding. A string longer than its field would run into the
  // bytes after it.
  std::memset(r.Identify.Bytes + IdentifySerialOffset, ' ', IdentifySerialLength);
  std::memset(r.Identify.Bytes + IdentifyModelOffset, ' ', IdentifyModelLength);
  std::memcpy(r.Identify.Bytes + IdentifySerialOffset, c.Serial.data(), c.Serial.size());
  std::memcpy(r.Identify.Bytes + IdentifyModelOffset, c.model.data(), c.model.size());
  // Low byte first: 0x0010 is stored as 10h, 00h.
  r.Thresholds.Bytes[0] = static_cast<uint8_t>(c.ThresholdsWord0);
  r.Thresholds.Bytes[1] = static_cast<uint8_t>(c.ThresholdsWord0 >> 8);
  r.SmartData.Bytes[0] = static_cast<uint8_t>(c.dataWord0);
  r.SmartData.Bytes[1] = static_cast<uint8_t>(c.dataWord0 >> 8);
  // The two values differ only in bit 7, which is what the status screen shows as enabled or
  // disabled.
  r.SmartData.Bytes[SmartOfflineStatusOffset] = c.enabled ? 0x82 : 0x02;
  // 5Bh and 59h differ only in bit 1, the one that decides whether the switch is offered.
  r.SmartData.Bytes[SmartOfflineCapabilityOffset] = c.Capable ? 0x5B : 0x59;
  const auto* p = reinterpret_cast<const uint8_t*>(&r);
  return std::vector<uint8_t>(p, p + RecordBytes);
}

// 497 records of zeros with the primary's (record 496) and the secondary's
// (record 368) in place.
std::vector<uint8_t> CaptureFile(const Captured& primary, const Captured& secondary) {
  // The record number is the channel's base port: 1F0h is 496 and 170h is 368. The last record
  // needed is 496, hence 497 records.
  std::vector<uint8_t> file(497 * RecordBytes, 0);
  std::vector<uint8_t> p = RecordOf(primary), s = RecordOf(secondary);
  std::copy(p.begin(), p.end(), file.begin() + 496 * RecordBytes);
  std::copy(s.begin(), s.end(), file.begin() + 368 * RecordBytes);
  return file;
}

const Captured Primary{0x1F0, 0, "CAPTURED PRIMARY MASTER", "CPM-0001"};
// Captured from the secondary's slave: the record says 170h/1.
const Captured Secondary{0x170, 1, "CAPTURED SECONDARY SLAVE", "CSS-0002", true, true};

// A PC whose own drives differ from the file's, and the file.
void ReplayMachine(const std::vector<uint8_t>& file) {
  // SimReset has to come first, as it would remove the drives and the file. The live model name
  // appears in no expected screen, so a drive asked by mistake shows up in the list as well as in
  // the port log.
  SimReset();
  SimDriveSetup live;
  live.Model = "LIVE DRIVE NOBODY ASKS";
  SimAddDrive(0x1F0, 0, live);
  SimAddDrive(0x1F0, 1, live);
  SimAddDrive(0x170, 0, live);
  PutReplayFile(file);
}

void ExpectNoPortAccess() { EXPECT_TRUE(Machine.Ports.Accesses.empty()) << DescribePortLog(Machine.Ports.Accesses); }

std::vector<std::string> Rows(int from, int count) {
  std::vector<std::string> rows;
  for (int r = from; r < from + count; ++r) rows.push_back(ScreenRow(r));
  return rows;
}

// Units 0 and 1 of a channel load the same record, since only the base port selects it. Each drive
// is therefore listed twice, and with the port and unit from the record: entry 3 reads 0170h/1
// although it stands for the first slot of its channel.
TEST(ReplayRun, ListsEverySlotWithThePortAndUnitStoredInItsRecord) {
  ReplayMachine(CaptureFile(Primary, Secondary));
  // A PCI BIOS without controllers: discovery probes 100h, whose record 256
  // lies inside the file and is all zeros: no drive, as a silent slot.
  Machine.Pci.Bios.Present = true;

  EXPECT_EQ(RunToExit(KestrowRun), 0);
  EXPECT_EQ(Rows(0, 9),
            (std::vector<std::string>{
                "\\11\\Kestrow v1.0",
                "",
                "\\15\\Please wait...",
                " 1) \\14\\01F0h\\2\\/\\14\\0\\2\\. \\15\\CAPTURED PRIMARY MASTER\\2\\ (\\14\\CPM-0001\\2\\)",
                " 2) \\14\\01F0h\\2\\/\\14\\0\\2\\. \\15\\CAPTURED PRIMARY MASTER\\2\\ (\\14\\CPM-0001\\2\\)",
                " 3) \\14\\0170h\\2\\/\\14\\1\\2\\. \\15\\CAPTURED SECONDARY SLAVE\\2\\ (\\14\\CSS-0002\\2\\)",
                " 4) \\14\\0170h\\2\\/\\14\\1\\2\\. \\15\\CAPTURED SECONDARY SLAVE\\2\\ (\\14\\CSS-0002\\2\\)",
                "",
                "\\2\\Select drive (any other=exit):",
            }))
      << ScreenDump();
  ExpectNoPortAccess();
}

TEST(ReplayRun, WithoutTheFileNoDriveAnswers) {
  ReplayMachine({});
  // ReplayMachine puts a file even for no bytes; removing it makes the file missing instead of
  // empty.
  Machine.Files.Files.clear();
  EXPECT_EQ(RunToExit(KestrowRun), 0);
  std::vector<std::string> rows = ScreenUsedRows();
  ASSERT_GE(rows.size(), 2u) << ScreenDump();
  EXPECT_EQ(rows.back(), "\\12\\No IDE drives found") << ScreenDump();
  ExpectNoPortAccess();
}

// Both modes, ON and OFF, stop at the same step, whatever state the record shows. The keys are the
// list number, Enter, then the answer to the mode menu.
TEST(ReplayRun, EverySwitchAttemptFailsAtEnablingSmart) {
  struct Row {
    const char* Keys;
    Captured Secondary;
    std::string State;
    std::string Last;
  };
  const std::string failed = "\\15\\ \xFE \\2\\Enabling SMART... \\12\\Failed";
  Captured disabled = Secondary;
  disabled.enabled = false;
  // In the last row x and Esc are not accepted as answers, and only the 3 that follows is echoed.
  // Its string is split in two because \x1b directly followed by 3 would be read as one longer hex
  // escape.
  const Row rows[] = {
      {"3\r1", Secondary, "enabled", failed},
      {"3\r2", Secondary, "enabled", failed},
      {"4\r2", disabled, "disabled", failed},
      {"4\rx\x1b"
       "3",
       disabled,
       "disabled",
       "\\12\\Operation canceled."},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.Keys);
    ReplayMachine(CaptureFile(Primary, row.Secondary));
    TypeKeys(row.Keys);

    EXPECT_EQ(RunToExit(KestrowRun), 0);
    // The whole screen is compared, and nothing of the drive list is left on it. The echoed mode
    // is the last key of the row.
    std::vector<std::string> expected = {
        "",
        "\\2\\Model: \\15\\CAPTURED SECONDARY SLAVE  \\2\\S/N: \\15\\CSS-0002",
        "",
        "\\2\\      Automatic Off-line Data Collection is \\15\\" + row.State,
        "",
        " \\14\\1. Switch to \\15\\ON",
        " \\14\\2. Switch to \\15\\OFF",
        " \\14\\3. Cancel",
        "",
        std::string("\\2\\Select new mode: \\15\\") + row.Keys[std::strlen(row.Keys) - 1],
        "",
        row.Last,
    };
    EXPECT_EQ(ScreenUsedRows(), expected) << ScreenDump();
    ExpectNoPortAccess();
  }
}

// A zero first word in the thresholds or in the data counts as no S.M.A.R.T. information. All
// three refusals come before the status screen, so the list is still there and the message is the
// last row.
TEST(ReplayRun, TheChosenDrivesRecordDecidesWhetherItCanBeSwitched) {
  struct Row {
    const char* Name;
    Captured Primary;
    std::string Last;
  };
  Captured noThresholds = Primary, noData = Primary, incapable = Primary;
  noThresholds.ThresholdsWord0 = 0;
  noData.dataWord0 = 0;
  incapable.Capable = false;
  const Row rows[] = {
      {"no thresholds", noThresholds, "\\12\\Can`t get S.M.A.R.T. information... :("},
      {"no data", noData, "\\12\\Can`t get S.M.A.R.T. information... :("},
      {"not capable", incapable, "\\12\\Enable/disable Automatic Off-line subcommand is not supported !"},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.Name);
    ReplayMachine(CaptureFile(row.Primary, Secondary));
    // Entry 2 is the primary's record again, the one changed in this row. The 1 would answer the
    // mode menu if the run wrongly got that far.
    TypeKeys("2\r1");
    EXPECT_EQ(RunToExit(KestrowRun), 0);
    std::vector<std::string> used = ScreenUsedRows();
    // back() on an empty vector is undefined, so the test stops here if the screen is blank.
    ASSERT_FALSE(used.empty());
    EXPECT_EQ(used.back(), row.Last) << ScreenDump();
    EXPECT_TRUE(Machine.Console.VideoModeCalls.empty());  // the screen was not cleared
    ExpectNoPortAccess();
  }
}

TEST(ReplayRun, AFailingReadEndsTheRunWithTheReport) {
  ReplayMachine(CaptureFile(Primary, Secondary));
  // The file still opens and has its full size; only reading fails. The same 100 must come back as
  // the exit code and in the report, and the list is never begun.
  Machine.Files.Files[ReplayFileName].ReadError = 100;
  EXPECT_EQ(RunToExit(KestrowRun), 100);
  EXPECT_EQ(ScreenUsedRows(),
            (std::vector<std::string>{
                "\\11\\Kestrow v1.0", "", "\\15\\Please wait...", "Runtime error 100 at FileRead(QUINDAX.IDE)."}))
      << ScreenDump();
  ExpectNoPortAccess();
}

}  // namespace
