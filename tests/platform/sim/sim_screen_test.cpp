// The simulated screen and the harness that reads it back: the tests of
// every other area read the program's output through these.
#include <gtest/gtest.h>

#include <string>

#include "platform/bios.h"
#include "platform/screen.h"
#include "platform/sim/model/sim_machine.h"
#include "support/screen.h"

namespace {

void Write(const std::string& bytes, uint8_t attribute) {
  for (char ch : bytes) ScreenWriteByte(static_cast<uint8_t>(ch), attribute);
}

TEST(SimScreen, ControlBytesActAndOthersAreGlyphs) {
  SimReset();
  Write("ab\bX\r>\x07\n\x01\xFE", 0x07);
  EXPECT_EQ(ScreenRowText(0), ">X");
  EXPECT_EQ(ScreenRowText(1), " \x01\xFE");  // 0Ah moves down without a carriage return
  EXPECT_EQ(Machine.Console.Bells, 1);
  Write("\r\b", 0x07);  // 08h in the first column stays there
  EXPECT_EQ(Machine.Console.CursorColumn, 0);
}

TEST(SimScreen, WrapsAtColumn80AndScrollsInTheWritingAttribute) {
  SimReset();
  Write(std::string(80, 'a'), 0x07);
  EXPECT_EQ(Machine.Console.CursorRow, 1);
  EXPECT_EQ(Machine.Console.CursorColumn, 0);
  Write("top", 0x07);
  for (int line = 0; line < 24; ++line) Write("\r\n", 0x1E);
  // The row of a's scrolled out; "top" is now the first row and the new
  // bottom row is blank in 1Eh.
  EXPECT_EQ(ScreenRowText(0), "top");
  EXPECT_EQ(Machine.Console.CursorRow, 24);
  EXPECT_EQ(Machine.Console.Cells[24][0].Attr, 0x1E);
  EXPECT_EQ(Machine.Console.Cells[24][79].Attr, 0x1E);
  EXPECT_EQ(Machine.Console.Cells[23][0].Attr, 0x07);  // moved up, not scrolled in
}

TEST(SimScreen, VideoModeSetClearsAndHomesAndIsRecorded) {
  SimReset();
  FillScreen(0x1F);
  Write("\r\nxyz", 0x1F);
  BiosSetVideoMode(0x03);
  EXPECT_EQ(ScreenUsedRows().size(), 0u);
  EXPECT_EQ(Machine.Console.Cells[5][5].Attr, 0x07);
  EXPECT_EQ(Machine.Console.CursorRow, 0);
  EXPECT_EQ(Machine.Console.CursorColumn, 0);
  EXPECT_EQ(Machine.Console.VideoModeCalls, std::vector<uint8_t>{0x03});
  EXPECT_EQ(ScreenVideoMode(), 0x03);
}

TEST(ScreenReader, RendersRowsAsMarkupRelativeToThePlainAttribute) {
  struct Case {
    const char* Name;
    std::string Bytes;  // pairs of character and attribute
    uint8_t Plain;
    std::string Row;
  } cases[] = {
      {"all plain",
       "a\x07"
       "b\x07",
       0x07,
       "ab"},
      {"change and back",
       "a\x0E"
       "b\x07"
       "c\x07",
       0x07,
       "\\14\\a\\7\\bc"},
      {"other plain",
       "a\x07"
       "b\x0C",
       0x0C,
       "\\7\\a\\12\\b"},
      {"backslash cell",
       "\\\x07"
       "x\x02"
       "\\\x02",
       0x07,
       "\\\\\\2\\x\\\\"},
      {"inner blanks kept, trailing cut",
       " \x0E"
       "a\x07"
       " \x02"
       "b\x07"
       " \x1F"
       " \x1F",
       0x07,
       "\\14\\ \\7\\a\\2\\ \\7\\b"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.Name);
    SimReset();
    for (size_t i = 0; i + 1 < c.Bytes.size(); i += 2) {
      ScreenWriteByte(static_cast<uint8_t>(c.Bytes[i]), static_cast<uint8_t>(c.Bytes[i + 1]));
    }
    EXPECT_EQ(ScreenRow(0, c.Plain), c.Row);
  }
}

TEST(ScreenReader, UsedRowsStopAtTheLastNonBlankRow) {
  SimReset();
  Write("one\r\n\r\nthree\r\n\r\n", 0x07);
  EXPECT_EQ(ScreenUsedRows(), (std::vector<std::string>{"one", "", "three"}));
}

}  // namespace
