/*
 * Checks the console functions against a simulated machine: start-up, output, key input and the
 * way Ctrl+Break ends the program. The tests share the global Machine, so each case starts from
 * SimReset or FreshConsole, then scripts keys, idle polls or a break, and only then makes the call
 * under test. Output is read back with WrittenText, or with WrittenMarkup where the attribute
 * matters. Calls expected to end the program go through RunToExit, whose exit code ExpectBreakEnd
 * checks.
 */
#include <gtest/gtest.h>

#include <climits>
#include <string>

#include "fresh_console.h"
#include "support/keys.h"
#include "support/run.h"

namespace {

// Modes 0 to 3 and 7 are kept, and the attribute comes from the cell under the cursor without its
// top bit, so 9Eh gives 1Eh. The other modes listed lead to exactly one switch to mode 3 and leave
// TextAttr at 07h, whatever the cell held.
TEST(ConsoleStartup, TakesTheAttributeUnderTheCursorAndSwitchesNonTextModes) {
  struct Case {
    uint8_t Mode;
    uint8_t AttrUnderCursor;
    bool Switched;
    uint8_t TextAttr;
  } cases[] = {
      {0x00, 0x1E, false, 0x1E},
      {0x01, 0x1E, false, 0x1E},
      {0x02, 0x1E, false, 0x1E},
      {0x03, 0x1E, false, 0x1E},
      {0x07, 0x0F, false, 0x0F},
      {0x03, 0x9E, false, 0x1E},
      {0x04, 0x1E, true, 0x07},
      {0x06, 0x1E, true, 0x07},
      {0x12, 0x1E, true, 0x07},
      {0x13, 0x1E, true, 0x07},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << "mode " << int(c.Mode) << " attribute " << int(c.AttrUnderCursor));
    SimReset();
    Machine.Console.VideoMode = c.Mode;
    // Row and column differ and are not zero, so a lookup at the origin or with the two swapped
    // would find 07h and fail.
    Machine.Console.CursorRow = 5;
    Machine.Console.CursorColumn = 10;
    Machine.Console.Cells[5][10].Attr = c.AttrUnderCursor;  // every other cell stays 07h
    ConsoleStartup();
    EXPECT_EQ(TextAttr, c.TextAttr);
    EXPECT_EQ(Machine.Console.VideoModeCalls, c.Switched ? std::vector<uint8_t>{0x03} : std::vector<uint8_t>{});
  }
}

TEST(ConsoleStartup, ForgetsAPendingErrorAndATypedLine) {
  FreshConsole();
  TypeKeys("x 5\r");
  int32_t value = -1;
  ConsoleReadNumber(value);  // leaves 106 pending and " 5" typed
  ConsoleStartup();
  EXPECT_EQ(ConsoleIoResult(), 0);
  // A left-over " 5" would be read ahead of these keys and give 5 instead of 8.
  TypeKeys("8\r");
  ConsoleReadNumber(value);
  EXPECT_EQ(value, 8);
}

TEST(ConsoleOutput, WritesTextCharsIntegersAndLineEndsInTextAttr) {
  FreshConsole();
  TextAttr = 0x1E;
  ConsoleWriteText("ab");
  ConsoleWriteChar('\\');
  ConsoleWriteLineEnd();
  // The markup shows a change of attribute as its decimal value between backslashes, 1Eh as 30,
  // and doubles a backslash written as text.
  EXPECT_EQ(WrittenMarkup(), "\\30\\ab\\\\\r\n");
}

// The width is a minimum: 123 in a field of 2 is not cut, and a zero or negative width adds no
// spaces.
TEST(ConsoleOutput, IntegerRightAlignedInItsField) {
  struct Case {
    int32_t Value;
    int Width;
    std::string Text;
  } cases[] = {
      {1, 2, " 1"},
      {13, 2, "13"},
      {123, 2, "123"},
      {-5, 4, "  -5"},
      {0, 0, "0"},
      {7, -3, "7"},
      {INT_MIN, 12, " -2147483648"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.Value << " width " << c.Width);
    FreshConsole();
    ConsoleWriteInt(c.Value, c.Width);
    EXPECT_EQ(WrittenText(), c.Text);
  }
}

TEST(ConsoleKeys, KeyPressedDoesNotWaitAndReadKeyDoesNotEcho) {
  FreshConsole();
  // The explicit length keeps the zero byte, where a plain C string would end.
  TypeKeys(std::string("a\0\x48", 3));
  IdleForPolls(2);
  EXPECT_FALSE(ConsoleKeyPressed());
  EXPECT_FALSE(ConsoleKeyPressed());
  EXPECT_TRUE(ConsoleKeyPressed());
  EXPECT_EQ(ConsoleReadKey(), 'a');
  EXPECT_TRUE(ConsoleKeyPressed());
  EXPECT_EQ(ConsoleReadKey(), 0x00);  // Up: no character, then its scan code
  EXPECT_TRUE(ConsoleKeyPressed());
  EXPECT_EQ(ConsoleReadKey(), 0x48);
  EXPECT_EQ(WrittenText(), "");
  // At the end of input the poll answers true, so that the read learns of the end.
  EXPECT_TRUE(ConsoleKeyPressed());
}

// What Ctrl+Break leaves: "^C" and a line end in TextAttr, an empty keyboard
// and exit code 255.
void ExpectBreakEnd(int code, size_t writtenBefore) {
  EXPECT_EQ(code, 255);
  // Starting the markup at 1Eh makes any other attribute on the ^C show up as a mark.
  EXPECT_EQ(WrittenMarkup(0x1E, writtenBefore), "^C\r\n");
  EXPECT_TRUE(Machine.Console.Keys.empty());
  EXPECT_GE(Machine.Console.Flushes, 1);
}

TEST(ConsoleBreak, AtAWriteBeforeItWritesAnything) {
  FreshConsole(0x1E);
  ConsoleWriteText("one");
  TypeKeys("typed ahead");
  BreakAtCheck(1);
  ExpectBreakEnd(RunToExit([] { ConsoleWriteText("two"); }), 3);
  EXPECT_EQ(WrittenText(), "one^C\r\n");
}

TEST(ConsoleBreak, AtEachKindOfWrite) {
  void (*writes[])() = {
      [] { ConsoleWriteText("x"); },
      [] { ConsoleWriteChar('x'); },
      [] { ConsoleWriteInt(5, 3); },
      [] { ConsoleWriteLineEnd(); },
  };
  for (auto write : writes) {
    FreshConsole(0x1E);
    BreakAtCheck(1);
    ExpectBreakEnd(RunToExit(write), 0);
  }
}

TEST(ConsoleBreak, AtAKeyRead) {
  FreshConsole(0x1E);
  TypeKeys("a");
  TypeBreak();
  TypeKeys("b");
  EXPECT_EQ(ConsoleReadKey(), 'a');
  ExpectBreakEnd(RunToExit([] { ConsoleReadKey(); }), 0);
}

TEST(ConsoleBreak, PressedWhileTheKeyPollWaits) {
  FreshConsole(0x1E);
  TypeBreak();
  TypeKeys("1");
  // The press makes the poll answer true; the read ends the program.
  EXPECT_TRUE(ConsoleKeyPressed());
  ExpectBreakEnd(RunToExit([] { ConsoleReadKey(); }), 0);
}

TEST(ConsoleBreak, KeyReadAtTheEndOfInputEndsTheProgramLikeCtrlBreak) {
  FreshConsole(0x1E);
  ExpectBreakEnd(RunToExit([] { ConsoleReadKey(); }), 0);
}

TEST(ConsoleBreak, WhileTypingANumber) {
  FreshConsole(0x1E);
  TypeKeys("12");
  TypeBreak();
  TypeKeys("\r");
  int code = RunToExit([] {
    int32_t value;
    ConsoleReadNumber(value);
  });
  // The two digits were echoed before the break, so the check skips them.
  ExpectBreakEnd(code, 2);
  EXPECT_EQ(WrittenText(), "12^C\r\n");
}

}  // namespace
