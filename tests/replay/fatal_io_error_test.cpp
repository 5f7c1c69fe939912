// A file operation that fails after the opening ends the program with the
// fatal I/O error report and the error's code.
#include <gtest/gtest.h>

#include "ata/replay.h"
#include "support/replay_files.h"
#include "support/run.h"
#include "support/screen.h"

namespace {

struct FatalCase {
  const char* Name;
  uint16_t SimFile::*Error;
  uint16_t Code;
  uint32_t ExtraBytes;  // 1: the file fails the whole-record test
  const char* Line;
};

TEST(ReplayFatalErrors, EachFailingFileOperationEndsTheProgramWithItsCode) {
  const FatalCase cases[] = {
      {"size query", &SimFile::SizeError, 100, 0, "Runtime error 100 at FileSize(QUINDAX.IDE)."},
      {"seek", &SimFile::SeekError, 156, 0, "Runtime error 156 at FileSeek(QUINDAX.IDE)."},
      {"read", &SimFile::ReadError, 100, 0, "Runtime error 100 at FileRead(QUINDAX.IDE)."},
      {"read, drive not ready", &SimFile::ReadError, 152, 0, "Runtime error 152 at FileRead(QUINDAX.IDE)."},
      {"close after the read", &SimFile::CloseError, 6, 0, "Runtime error 6 at FileClose(QUINDAX.IDE)."},
      {"close of a file of part records", &SimFile::CloseError, 6, 1, "Runtime error 6 at FileClose(QUINDAX.IDE)."},
  };
  for (const FatalCase& c : cases) {
    SCOPED_TRACE(c.Name);
    SimReset();
    AtaStartup();
    FillScreen(0x1E);
    std::vector<uint8_t> file = TestFile(497);
    file.resize(file.size() + c.ExtraBytes);
    PutReplayFile(file).*c.Error = c.Code;
    Machine.Console.CursorRow = 3;

    EXPECT_EQ(RunToExit([] { ReplayLoad(0x1F0); }), c.Code);
    // Written where the cursor stood, each character keeping its cell's
    // attribute, then a line end.
    EXPECT_EQ(ScreenRow(3, 0x1E), c.Line);
    EXPECT_EQ(WrittenText(), std::string(c.Line) + "\r\n");
    EXPECT_EQ(Machine.Console.CursorRow, 4);
    EXPECT_EQ(Machine.Console.CursorColumn, 0);
  }
}

}  // namespace
