// Real drives' records as simulated drives and back: kestrow-capture-sim of
// a machine whose drives come from captures writes the records it was given,
// and kestrow-sim --capture rehearses on them as the manual shows
// (doc/replay-and-capture.md).
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "support/spawn.h"
#include "support/terminal_text.h"

#if defined(KESTROW_CAPTURE_SIM) && defined(KESTROW_SIM)
namespace {

namespace fs = std::filesystem;

const fs::path DrivesFolder = fs::path(KESTROW_TEST_DATA) / "drives";
constexpr size_t RecordBytes = 1651;

void WriteBytes(const fs::path& path, const std::string& bytes) { std::ofstream(path, std::ios::binary) << bytes; }

std::string Record(const std::string& file) { return ReadText(DrivesFolder / file); }

// The record moved to another position: base port at bytes 2-3, unit at 4.
std::string At(std::string record, uint16_t base, uint8_t unit) {
  record[2] = static_cast<char>(base & 0xFF);
  record[3] = static_cast<char>(base >> 8);
  record[4] = static_cast<char>(unit);
  return record;
}

// The drive records of a capture file, with records of zeros between.
std::string CaptureFile(const std::vector<std::pair<uint16_t, std::string>>& records) {
  std::string file;
  for (const auto& [k, record] : records) {
    file.resize(k * RecordBytes, '\0');
    file += record;
  }
  return file;
}

TEST(CapturedDriveRoundTrip, EveryRealDriveComesBackByteForByte) {
  int drives = 0;
  for (const auto& entry : fs::directory_iterator(DrivesFolder)) {
    if (entry.path().extension() != ".rec") continue;
    ++drives;
    SCOPED_TRACE(entry.path().filename().string());
    TempFolder folder;
    fs::copy_file(entry.path(), folder.path() / "drive.rec");
    WriteBytes(folder.path() / "machine.json",
               R"({ "channels": [ { "base": "1F0h", "drives": [
                   { "unit": 0, "capture": { "file": "drive.rec", "record": 0 } } ] } ] })");
    Spawned capture = Spawn(folder.path(), KESTROW_CAPTURE_SIM, {"--sim", "machine.json", "OUT.IDE"});
    ASSERT_EQ(capture.ExitCode, 0) << capture.Err;
    EXPECT_TRUE(ReadText(folder.path() / "OUT.IDE") == CaptureFile({{0x1F0, ReadText(entry.path())}}))
        << "the capture differs from the record";
  }
  EXPECT_EQ(drives, 8);
}

// A whole capture file as the machine file's source of two drives, one a
// slave on the secondary channel, each at the record of its base port.
TEST(CapturedDriveRoundTrip, AWholeCaptureFileComesBackByteForByte) {
  TempFolder folder;
  const std::string in = CaptureFile({{0x170, At(Record("WDC_WD2500JS-75NCB3--10.02E04.rec"), 0x170, 1)},
                                      {0x1F0, Record("FUJITSU_MHY2120BH--0084000D.rec")}});
  WriteBytes(folder.path() / "IN.IDE", in);
  WriteBytes(folder.path() / "machine.json", R"({ "channels": [
      { "base": "1F0h", "drives": [ { "unit": 0, "capture": { "file": "IN.IDE" } } ] },
      { "base": "170h", "drives": [ { "unit": 1, "capture": { "file": "IN.IDE" } } ] } ] })");
  Spawned capture = Spawn(folder.path(), KESTROW_CAPTURE_SIM, {"--sim", "machine.json", "OUT.IDE"});
  ASSERT_EQ(capture.ExitCode, 0) << capture.Err;
  EXPECT_EQ(capture.Out,
            "01F0h/0  record 496  FUJITSU MHY2120BH (K434T81257SL)\n"
            "0170h/1  record 368  WDC WD2500JS-75NCB3 (WD-WCANKH572006)\n"
            "Captured 2 drives into OUT.IDE: 497 records, 820547 bytes.\n");
  EXPECT_TRUE(ReadText(folder.path() / "OUT.IDE") == in) << "the file differs from the one the drives came from";
}

// The manual's rehearsal (doc/replay-and-capture.md), command for command: a machine file that holds a
// real drive's record, its capture, and kestrow-sim --capture on that
// (here on the virtual clock) switching the drive off.
TEST(CapturedDriveRoundTrip, TheManualsRehearsal) {
  TempFolder folder;
  const std::string record = "WDC_WD2500JS-75NCB3--10.02E04.rec";
  fs::create_directories(folder.path() / "tests/data/drives");
  fs::copy_file(DrivesFolder / record, folder.path() / "tests/data/drives" / record);
  WriteBytes(folder.path() / "wd.json", R"({ "channels": [ { "base": "1F0h", "drives": [
    { "unit": 0, "capture": { "file": "tests/data/drives/WDC_WD2500JS-75NCB3--10.02E04.rec", "record": 0 } } ] } ] }
)");
  Spawned capture = Spawn(folder.path(), KESTROW_CAPTURE_SIM, {"--sim", "wd.json", "WD.IDE"});
  ASSERT_EQ(capture.ExitCode, 0) << capture.Err;
  EXPECT_EQ(capture.Out,
            "01F0h/0  record 496  WDC WD2500JS-75NCB3 (WD-WCANKH572006)\n"
            "Captured 1 drive into WD.IDE: 497 records, 820547 bytes.\n");

  const std::string captured = ReadText(folder.path() / "WD.IDE");
  Spawned run = Spawn(folder.path(), KESTROW_SIM, {"--virtual-clock", "--capture", "WD.IDE"}, "1\r2");
  EXPECT_EQ(run.ExitCode, 0) << run.Err;
  EXPECT_EQ(TerminalLines(run.Out),
            (std::vector<std::string>{
                "Kestrow v1.0",
                "",
                "Please wait...",
                " 1) 01F0h/0. WDC WD2500JS-75NCB3 (WD-WCANKH572006)",
                "",
                "Select drive (any other=exit): 1",
                "",
                // The screen clears here.
                "",
                "Model: WDC WD2500JS-75NCB3  S/N: WD-WCANKH572006",
                "",
                "      Automatic Off-line Data Collection is enabled",
                "",
                " 1. Switch to ON",
                " 2. Switch to OFF",
                " 3. Cancel",
                "",
                "Select new mode: 2",
                "",
                " \u25A0 Enabling SMART... Ok",
                " \u25A0 Disabling feature... Ok",
                "",
                "Checking device... Ok",
                "Switching successfull.",
            }));
  // The switch lasts for the run: the capture file is as it was.
  EXPECT_TRUE(ReadText(folder.path() / "WD.IDE") == captured);
}

}  // namespace
#endif
