// A machine file's drive that takes its bytes from a capture file: where the
// file and the record are found, and what a bad one is told.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "platform/sim/machine_file/capture_file_machine.h"
#include "platform/sim/machine_file/machine_file.h"
#include "platform/sim/model/sim_machine.h"
#include "support/spawn.h"

namespace {

namespace fs = std::filesystem;

const fs::path Fujitsu = fs::path(KESTROW_TEST_DATA) / "drives" / "FUJITSU_MHY2120BH--0084000D.rec";
// Must match the record size the loader uses, as the messages below name 1651 bytes and the
// offsets of the built files are multiples of it.
constexpr size_t RecordBytes = 1651;

// The stream is a temporary, so the file is closed and its bytes written out when the statement
// ends, before a loader opens it. An existing file is truncated first.
void WriteBytes(const fs::path& path, const std::string& bytes) { std::ofstream(path, std::ios::binary) << bytes; }

// A folder holding a machine file and the capture files it names:
// one.rec (the Fujitsu alone), QUINDAX.IDE (497 records, the Fujitsu as
// record 496, zeros before), short.rec (a byte short), empty.rec,
// huge.rec (one record more than a capture holds, a sparse file).
class CaptureFolder {
 public:
  CaptureFolder() {
    const std::string fujitsu = ReadText(Fujitsu);
    fs::create_directory(folder_.path() / "caps");
    WriteBytes(folder_.path() / "caps" / "one.rec", fujitsu);
    // 496 is 1F0h: a record's index in a whole capture is its base port. The file is 497 * 1651 =
    // 820547 bytes long, and the records before the last are zeros, which stand for no drive.
    WriteBytes(folder_.path() / "caps" / "QUINDAX.IDE", std::string(496 * RecordBytes, '\0') + fujitsu);
    // Dropping the first byte leaves 1650, which is no whole number of records.
    WriteBytes(folder_.path() / "caps" / "short.rec", fujitsu.substr(1));
    WriteBytes(folder_.path() / "caps" / "empty.rec", "");
    // resize_file below needs a file that exists, so it is created empty first.
    WriteBytes(folder_.path() / "caps" / "huge.rec", "");
    // 65536 * 1651 = 108199936 bytes, the length the error message quotes; the highest count
    // allowed is 65535.
    fs::resize_file(folder_.path() / "caps" / "huge.rec", 65536 * RecordBytes);
  }
  // Loads a machine of one channel at 1F0h whose master is drive.
  bool Load(const std::string& drive, std::string& error) {
    // The machine file lies beside caps, so a path such as caps/one.rec only resolves if it is
    // taken from this folder and not from the working directory of the test.
    const fs::path machine = folder_.path() / "machine.json";
    WriteBytes(machine, R"({ "channels": [ { "base": "1F0h", "drives": [ )" + drive + " ] } ] }");
    // Machine is global and outlives a case, so it is reset before the load; otherwise a drive
    // found afterwards could stem from an earlier case.
    SimReset();
    return LoadMachineFile(machine.string(), error);
  }

 private:
  TempFolder folder_;
};

// Both cases must yield the same drive data: one names record 0 of a single-record file, the other
// leaves the record out and reaches index 496 through the base port 1F0h. The JSON of the drive
// gives none of the values checked, so they can only come from the record.
TEST(MachineFileCapture, TheRecordIsTakenFromTheMachineFilesFolder) {
  CaptureFolder folder;
  struct Case {
    const char* Drive;
    uint8_t Unit;
  } cases[] = {
      {R"({ "unit": 0, "capture": { "file": "caps/one.rec", "record": 0 } })", 0},
      // A whole capture: the record of the channel's base port.
      {R"({ "unit": 1, "capture": { "file": "caps/QUINDAX.IDE" }, "busy_ticks": 2 })", 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.Drive);
    std::string error;
    ASSERT_TRUE(folder.Load(c.Drive, error)) << error;
    ASSERT_EQ(Machine.Ata.Channels.size(), 1u);
    const SimDrive* d = SimFindDrive(0x1F0, c.Unit);
    // Stops the test here on a missing drive, as the checks below dereference d.
    ASSERT_NE(d, nullptr);
    // "FU" of FUJITSU, first character in the high byte; word 47 as stored.
    EXPECT_EQ(d->Identify[27], 'F' << 8 | 'U');
    EXPECT_EQ(d->Identify[47], 0x8010);
    EXPECT_EQ(d->SmartData[367], 0x7B);
    EXPECT_TRUE(d->AutoOfflineCapable());
    EXPECT_FALSE(d->AutoOfflineEnabled());
  }
  // Load resets on entry only, so Machine still holds the drive of the last case, unit 1 with
  // busy_ticks 2. A case added after it would break this check.
  EXPECT_EQ(SimFindDrive(0x1F0, 1)->Setup.BusyTicks, 2u) << "the drive's other keys stand beside the capture";
}

// Messages are compared whole, so a change of wording in the loader has to be made here too. Each
// starts with the JSON path of the faulty key.
TEST(MachineFileCapture, BadCapturesSayWhereAndWhat) {
  CaptureFolder folder;
  const std::string at = "channels[0].drives[0].";
  const std::string beside = ": is given beside \"capture\", whose record holds it; remove one of the two";
  // A capture that loads by itself, so in the cases using it the key beside it is the one mistake.
  const std::string capture = R"("capture": { "file": "caps/one.rec", "record": 0 })";
  struct Case {
    // The word47 case gives the value 0 and is still refused: what counts is that the key is
    // there, not its value.
    std::string Drive;
    // With no record given, index 496 is sought, which one.rec with its single record cannot hold.
    // The message then names capture rather than capture.record, as there is no such key to point
    // at. 170h is 368, which lies inside QUINDAX.IDE but among its zeros.
    std::string Error;
  } cases[] = {
      {R"({ "unit": 0, "model": "X", )" + capture + " }", at + "model" + beside},
      {R"({ "unit": 0, "serial": "X", )" + capture + " }", at + "serial" + beside},
      {R"({ "unit": 0, "firmware": "X", )" + capture + " }", at + "firmware" + beside},
      {R"({ "unit": 0, "word47": 0, )" + capture + " }", at + "word47" + beside},
      {R"({ "unit": 0, "auto_offline": { "capable": true }, )" + capture + " }", at + "auto_offline" + beside},
      {R"({ "unit": 0, "capture": "caps/one.rec" })", at + "capture: must be a JSON object ({ ... })"},
      {R"({ "unit": 0, "capture": { "file": "caps/one.rec", "unit": 0 } })",
       at + R"(capture.unit: unknown key; the keys allowed here are "file", "record")"},
      {R"({ "unit": 0, "capture": { "record": 0 } })",
       at + "capture.file: is missing; give the capture file's path, taken from the machine file's folder"},
      {R"({ "unit": 0, "capture": { "file": "caps/gone.rec" } })",
       at +
           R"(capture.file: "caps/gone.rec": cannot open the capture file: No such file or directory; check the name)"},
      {R"({ "unit": 0, "capture": { "file": "caps" } })",
       at + R"(capture.file: "caps": this is not a file but a folder, a device or a pipe; give a capture file)"},
      {R"({ "unit": 0, "capture": { "file": "/dev/zero" } })",
       at + R"(capture.file: "/dev/zero": this is not a file but a folder, a device or a pipe; give a capture file)"},
      {R"({ "unit": 0, "capture": { "file": "caps/huge.rec" } })",
       at + R"(capture.file: "caps/huge.rec": the capture file is 108199936 bytes long, more than the 65535 records )"
            "a capture holds"},
      {R"({ "unit": 0, "capture": { "file": "caps/short.rec", "record": 0 } })",
       at + R"(capture.file: "caps/short.rec": the capture file is 1650 bytes long, not a whole number of )"
            "1651-byte drive records; give a file that kestrow-capture wrote"},
      {R"({ "unit": 0, "capture": { "file": "caps/one.rec", "record": 1 } })",
       at + R"(capture.record: record 1 lies beyond the end of "caps/one.rec", which holds 1 record, 0 to 0)"},
      {R"({ "unit": 0, "capture": { "file": "caps/one.rec" } })",
       at + R"(capture: record 496 (1F0h, the channel's base port, as "record" is left out) lies beyond the end of )"
            R"("caps/one.rec", which holds 1 record, 0 to 0)"},
      {R"({ "unit": 0, "capture": { "file": "caps/empty.rec", "record": 0 } })",
       at + R"(capture.record: record 0 lies beyond the end of "caps/empty.rec", which holds no record)"},
      {R"({ "unit": 0, "capture": { "file": "caps/QUINDAX.IDE", "record": "170h" } })",
       at + "capture.record: record 368 holds no drive (its IDENTIFY data are all zeros); name a record that "
            "kestrow-capture listed"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.Drive);
    std::string error;
    EXPECT_FALSE(folder.Load(c.Drive, error));
    EXPECT_EQ(error, c.Error);
    // A refused file must leave no half-built channel behind.
    EXPECT_TRUE(Machine.Ata.Channels.empty()) << "nothing of the file is built";
  }
}

// The record moved to another position: base port at bytes 2-3, unit at 4.
std::string At(std::string record, uint16_t base, uint8_t unit) {
  // The base port is stored low byte first: 170h becomes 70h, 01h. The record is taken by value,
  // so the caller's copy stays unchanged, and it must be at least 5 bytes long.
  record[2] = static_cast<char>(base & 0xFF);
  record[3] = static_cast<char>(base >> 8);
  record[4] = static_cast<char>(unit);
  return record;
}

// kestrow-sim --capture's machine: each drive where its record says.
TEST(CaptureMachine, EveryRecordWithADriveAtThePositionItNames) {
  // Unlike a machine file, this loader ignores where a record lies in the capture and goes by the
  // base port and unit stored in it.
  TempFolder folder;
  const std::string fujitsu = ReadText(Fujitsu);
  const std::string zeros(RecordBytes, '\0');
  struct Case {
    const char* Name;
    // In the first case records 0 and 2 are zeros and are skipped; record 1 gives 170h/1 and
    // record 3, the unchanged Fujitsu, gives 1F0h/0.
    std::string File;
    // A command block takes eight ports, so FFF8h is the last base that fits, ending at FFFFh.
    // 1F0h to 1F7h and 1F4h to 1FBh share four ports, which is refused although the units differ.
    std::string Error;  // empty: the file loads
  } cases[] = {
      {"slave of the secondary, master of the primary", zeros + At(fujitsu, 0x170, 1) + zeros + fujitsu, ""},
      {"the same position twice",
       fujitsu + zeros + fujitsu,
       "record 2 and record 0 both name 1F0h/0; a position holds one drive"},
      {"overlapping channels",
       fujitsu + At(fujitsu, 0x1F4, 1),
       "record 1 and record 0 name base ports 1F4h and 1F0h, whose task-file ports overlap"},
      {"a port above FFF8h",
       At(fujitsu, 0xFFFA, 0),
       "record 0 names base port FFFAh; a command block starts at 100h to FFF8h"},
      {"a port below 100h",
       At(fujitsu, 0xF0, 0),
       "record 0 names base port F0h; a command block starts at 100h to FFF8h"},
      {"an empty file",
       "",
       "no record of the capture file (0 records) holds a drive; give a file that kestrow-capture wrote"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.Name);
    // One path serves all cases; each write replaces the content of the one before.
    const fs::path path = folder.path() / "QUINDAX.IDE";
    WriteBytes(path, c.File);
    SimReset();
    std::string error;
    // The return value and the message must agree: true with an empty error, false with a text.
    EXPECT_EQ(LoadCaptureMachine(path.string(), error), c.Error.empty());
    EXPECT_EQ(error, c.Error);
    if (!c.Error.empty()) {
      EXPECT_TRUE(Machine.Ata.Channels.empty());
      // The checks below describe the one case that loads.
      continue;
    }
    // Two channels with one drive each: the other unit of either channel must stay empty, so a
    // record put at the wrong unit is noticed.
    EXPECT_EQ(Machine.Ata.Channels.size(), 2u);
    EXPECT_NE(SimFindDrive(0x1F0, 0), nullptr);
    EXPECT_EQ(SimFindDrive(0x1F0, 1), nullptr);
    EXPECT_EQ(SimFindDrive(0x170, 0), nullptr);
    ASSERT_NE(SimFindDrive(0x170, 1), nullptr);
    EXPECT_EQ(SimFindDrive(0x170, 1)->Identify[27] >> 8, 'F') << "the model's first character, in the high byte";
    EXPECT_FALSE(Machine.Pci.Bios.Present);
  }
}

}  // namespace
