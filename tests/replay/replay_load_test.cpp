// ReplayLoad over files built by the test, on the simulated files service.
#include <gtest/gtest.h>

#include "ata/replay.h"
#include "support/file_calls.h"
#include "support/replay_files.h"

namespace {

// What the record must hold after the call: the marker put there beforehand, RecordBytes zeros, or
// the file's record of the given number.
enum class Expect { Unchanged, Zeros, Record };

// One file and one call on it. The file is Bytes followed by ZeroTail zero bytes, so a file of
// 65535 records is described without building it here. Count is the ReplayRecordCount expected
// afterwards, which can be nonzero although Result is false.
struct LoadCase {
  const char* Name;
  std::vector<uint8_t> Bytes;
  uint32_t ZeroTail;
  uint16_t Selector;
  bool Result;
  uint16_t Count;
  Expect Record;
  uint32_t RecordNumber;  // for Expect::Record
};

// Lengthens v by filler that is not zero. With one record, extra 1 gives 1652 bytes and extra
// RecordBytes - 1 gives 3301, and neither is a whole number of 1651-byte records.
std::vector<uint8_t> Plus(std::vector<uint8_t> v, size_t extra) {
  v.resize(v.size() + extra, 0xEE);
  return v;
}

void Fresh() {
  SimReset();
  AtaStartup();
}

TEST(ReplayLoad, EdgeCasesOfTheFile) {
  Fresh();
  const std::vector<uint8_t> one = TestFile(1);
  const std::vector<uint8_t> f497 = TestFile(497);
  const std::vector<uint8_t> f256 = TestFile(256);
  const uint32_t records65536 = 65536 * RecordBytes;
  const uint32_t records65535 = 65535 * RecordBytes;
  // An empty file and a selector past the last record both expect false and a zeroed record, but a
  // size the loader rejects, being no multiple of RecordBytes or 65536 records, expects the record
  // untouched and the count 0. 65535 is the largest count 16 bits hold. The last valid selector is
  // the count less one: 1F0h is 496, good for 497 records and out of range for 256.
  const LoadCase cases[] = {
      {"empty file, selector 0", {}, 0, 0, false, 0, Expect::Zeros, 0},
      {"empty file, selector 1F0h", {}, 0, 0x1F0, false, 0, Expect::Zeros, 0},
      {"one byte over one record", Plus(one, 1), 0, 0, false, 0, Expect::Unchanged, 0},
      {"one byte short of two records", Plus(one, RecordBytes - 1), 0, 1, false, 0, Expect::Unchanged, 0},
      {"one record, selector 0", one, 0, 0, true, 1, Expect::Record, 0},
      {"one record, selector 1", one, 0, 1, false, 1, Expect::Zeros, 0},
      {"one record, selector FFFFh", one, 0, 0xFFFF, false, 1, Expect::Zeros, 0},
      {"497 records, selector 1F0h is the last", f497, 0, 0x1F0, true, 497, Expect::Record, 496},
      {"497 records, selector 170h", f497, 0, 0x170, true, 497, Expect::Record, 368},
      {"497 records, selector 100h", f497, 0, 0x100, true, 497, Expect::Record, 256},
      {"497 records, selector 1F1h", f497, 0, 0x1F1, false, 497, Expect::Zeros, 0},
      {"256 records, selector 1F0h", f256, 0, 0x1F0, false, 256, Expect::Zeros, 0},
      {"256 records, selector 170h", f256, 0, 0x170, false, 256, Expect::Zeros, 0},
      {"256 records, selector 100h", f256, 0, 0x100, false, 256, Expect::Zeros, 0},
      {"256 records, selector FFh is the last", f256, 0, 0xFF, true, 256, Expect::Record, 255},
      {"65535 records, selector 0", one, records65535 - RecordBytes, 0, true, 65535, Expect::Record, 0},
      {"65535 records, selector FFFEh is the last", {}, records65535, 0xFFFE, true, 65535, Expect::Zeros, 0},
      {"65535 records, selector FFFFh", one, records65535 - RecordBytes, 0xFFFF, false, 65535, Expect::Zeros, 0},
      {"65536 records, selector 0", one, records65536 - RecordBytes, 0, false, 0, Expect::Unchanged, 0},
      {"65536 records, selector 1F0h", one, records65536 - RecordBytes, 0x1F0, false, 0, Expect::Unchanged, 0},
      {"65536 records, selector FFFFh", one, records65536 - RecordBytes, 0xFFFF, false, 0, Expect::Unchanged, 0},
  };
  for (const LoadCase& c : cases) {
    SCOPED_TRACE(c.Name);
    SimReset();
    // The file goes in after SimReset, so each case starts with only its own file and an empty
    // call log.
    PutReplayFile(c.Bytes, c.ZeroTail);
    SetRecord(MarkerRecord());
    // No case expects 12345, so a call that leaves the count alone fails the next check.
    ReplayRecordCount = 12345;

    EXPECT_EQ(ReplayLoad(c.Selector), c.Result);
    EXPECT_EQ(ReplayRecordCount, c.Count);
    switch (c.Record) {
      case Expect::Unchanged: EXPECT_EQ(RecordNow(), MarkerRecord()); break;
      case Expect::Zeros: EXPECT_EQ(RecordNow(), std::vector<uint8_t>(RecordBytes, 0)); break;
      case Expect::Record: EXPECT_EQ(RecordNow(), TestRecord(c.RecordNumber)); break;
    }
    // Checked for refused files too: a false result must not leave the file open.
    EXPECT_TRUE(Machine.Files.Open.empty()) << "left open:\n" << SimFileCallsText(Machine.Files);
  }
}

TEST(ReplayLoad, LastRecordIsReadFromTheLastBytesAndOthersFromTheirNumber) {
  Fresh();
  struct Row {
    uint16_t Selector;
    const char* Calls;
  };
  // The file has 497 * 1651 = 820547 bytes. Selector 1F0h (496) seeks to 496 * 1651 = 818896,
  // exactly one record before the end. 1F1h (497) seeks to the end itself, where the read succeeds
  // with 0 bytes.
  const Row rows[] = {
      {0x1F0,
       "Open QUINDAX.IDE -> 0\nSize QUINDAX.IDE 820547 -> 0\nSeek QUINDAX.IDE 818896 -> 0\n"
       "Read QUINDAX.IDE 1651 got 1651 -> 0\nClose QUINDAX.IDE -> 0\n"},
      {0x1F1,
       "Open QUINDAX.IDE -> 0\nSize QUINDAX.IDE 820547 -> 0\nSeek QUINDAX.IDE 820547 -> 0\n"
       "Read QUINDAX.IDE 1651 got 0 -> 0\nClose QUINDAX.IDE -> 0\n"},
      // s * 1651 in 32 bits: far beyond the end, no wrap at 16 bits.
      {0xFFFF,
       "Open QUINDAX.IDE -> 0\nSize QUINDAX.IDE 820547 -> 0\nSeek QUINDAX.IDE 108198285 -> 0\n"
       "Read QUINDAX.IDE 1651 got 0 -> 0\nClose QUINDAX.IDE -> 0\n"},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.Selector);
    SimReset();
    PutReplayFile(TestFile(497));
    ReplayLoad(row.Selector);
    // The text is compared whole, so an extra, missing or reordered call fails as well as a wrong
    // offset.
    EXPECT_EQ(SimFileCallsText(Machine.Files), row.Calls);
  }
}

TEST(ReplayLoad, AFileThatCannotBeOpenedLeavesTheRecordAndReportsNothing) {
  Fresh();
  struct Row {
    const char* Name;
    bool present, readOnly, Directory;
    uint16_t OpenError;
  };
  // The flags and OpenError each make the open fail in a different way. The missing row puts no
  // file at all, so its other fields are not used.
  const Row rows[] = {
      {"missing", false, false, false, 0},
      {"read-only", true, true, false, 0},
      {"a directory", true, false, true, 0},
      {"in use", true, false, false, 5},
      {"too many open files", true, false, false, 4},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.Name);
    SimReset();
    if (row.present) {
      SimFile& f = PutReplayFile(TestFile(497));
      f.ReadOnly = row.readOnly;
      f.Directory = row.Directory;
      f.OpenError = row.OpenError;
    }
    SetRecord(MarkerRecord());
    // 497 is the true count of the file, so the 0 expected below shows that a failed open resets
    // it rather than keeping the last value.
    ReplayRecordCount = 497;
    EXPECT_FALSE(ReplayLoad(0x1F0));
    EXPECT_EQ(ReplayRecordCount, 0);
    EXPECT_EQ(RecordNow(), MarkerRecord());
    // An assertion, since Calls[0] is read next. A single call means that nothing is sized, read
    // or closed after the failed open.
    ASSERT_EQ(Machine.Files.Calls.size(), 1u) << SimFileCallsText(Machine.Files);
    EXPECT_EQ(Machine.Files.Calls[0].Op, SimFileOp::Open);
    EXPECT_EQ(Machine.Files.Calls[0].Name, "QUINDAX.IDE");
    EXPECT_TRUE(Machine.Console.Written.empty());
  }
}

TEST(ReplayLoad, NothingCarriesOverFromOneCallToTheNext) {
  Fresh();
  PutReplayFile(TestFile(497));
  ASSERT_TRUE(ReplayLoad(0x1F0));
  std::vector<uint8_t> first = RecordNow();
  ASSERT_EQ(first, TestRecord(496));

  ASSERT_TRUE(ReplayLoad(0x170));
  EXPECT_EQ(RecordNow(), TestRecord(368));
  // The marker overwrites the record between the loads, so the second load of 1F0h passes only if
  // it really reads record 496 again.
  SetRecord(MarkerRecord());
  ASSERT_TRUE(ReplayLoad(0x1F0));
  EXPECT_EQ(RecordNow(), first);
  EXPECT_EQ(ReplayRecordCount, 497);

  // The file goes: the count follows the last call, the record stays.
  Machine.Files.Files.clear();
  EXPECT_FALSE(ReplayLoad(0x1F0));
  EXPECT_EQ(ReplayRecordCount, 0);
  EXPECT_EQ(RecordNow(), first);
  EXPECT_TRUE(Machine.Files.Open.empty());
}

}  // namespace
