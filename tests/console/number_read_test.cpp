/*
 * Types keys into the simulated keyboard and checks how the console edits a line, splits it into
 * tokens and converts them. A read takes one token and leaves the rest of the line to the next
 * read; ReadAndDiscard drops that rest and then collects the error. The line, the line before it
 * and a pending error outlive a call, so each table row starts from FreshConsole.
 */
#include <gtest/gtest.h>

#include <string>

#include "fresh_console.h"
#include "support/keys.h"

namespace {

struct ReadResult {
  int32_t Value;
  uint16_t Error;
};

// One drive-number read as the dialogue makes it: the number, the discard,
// the I/O result query.
ReadResult ReadAndDiscard() {
  // No test expects -1 from this function, so a read that leaves value untouched shows up.
  int32_t value = -1;
  ConsoleReadNumber(value);
  ConsoleDiscardLine();
  // The query clears the error. As the discard comes before it and does nothing while an error is
  // pending, a failed read keeps the rest of its line.
  uint16_t error = ConsoleIoResult();
  return {value, error};
}

TEST(NumberRead, LineEditorKeys) {
  // The length is given because the text begins with a NUL, where a conversion from a plain
  // literal would stop.
  const std::string u(std::string("\0\x48", 2));  // Up: 00h and its scan code
  struct Case {
    const char* Name;
    std::string Keys;
    int32_t Value;
    // An erased character appears as backspace, blank, backspace.
    std::string Echo;
  } cases[] = {
      {"digits and Enter", "13\r", 13, "13\r\n"},
      {"blank then text is left over", "7 more text\r", 7, "7 more text\r\n"},
      {"blanks in front", "   42\r", 42, "   42\r\n"},
      {"backspace", "12\b3\r", 13, "12\b \b3\r\n"},
      {"Ctrl+S",
       "12\x13"
       "3\r",
       13,
       "12\b \b3\r\n"},
      {"backspace on an empty line", "\b\b7\r", 7, "7\r\n"},
      {"Esc",
       "99\x1b"
       "5\r",
       5,
       "99\b \b\b \b5\r\n"},
      {"Ctrl+A",
       "99\x01"
       "5\r",
       5,
       "99\b \b\b \b5\r\n"},
      {"other control characters",
       "1\x02\x07\t\n\x1a"
       "2\r",
       12,
       "12\r\n"},
      {"key without a character", "1" + u + "2\r", 12, "12\r\n"},
      {"no line typed before",
       "\x04\x06"
       "3\r",
       3,
       "3\r\n"},
      {"empty lines are skipped", "\r \r\r 8\r", 8, "\r\n \r\n\r\n 8\r\n"},
      {"hex", "$1F\r", 31, "$1F\r\n"},
      {"line ends with the input", "15", 15, "15\r\n"},
      {"126 characters fit", std::string(125, ' ') + "12\r", 1, std::string(125, ' ') + "1\r\n"},
  };
  // In the last row 125 blanks and the 1 fill the 126 characters, so the 2 is neither stored nor
  // echoed and the value is 1.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.Name);
    FreshConsole(0x1E);
    TypeKeys(c.Keys);
    ReadResult r = ReadAndDiscard();
    EXPECT_EQ(r.Value, c.Value);
    EXPECT_EQ(r.Error, 0);
    EXPECT_EQ(WrittenMarkup(0x1E), c.Echo);  // echo in TextAttr
  }
}

TEST(NumberRead, CtrlDAndCtrlFBringBackTheLineTypedBefore) {
  struct Case {
    const char* Name;
    std::string Second;
    int32_t Value;
  } cases[] = {
      {"Ctrl+D twice", "\x04\x04\r", 12},
      {"Ctrl+F", "\x06\r", 123},
      {"Ctrl+F after a typed character", "9\x06\r", 923},
      {"Ctrl+D past the end", "\x04\x04\x04\x04\x04\r", 123},
      {"Ctrl+F after Backspace", "12\b\x06\r", 123},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.Name);
    FreshConsole();
    TypeKeys("123\r");
    ASSERT_EQ(ReadAndDiscard().Value, 123);
    TypeKeys(c.Second);
    EXPECT_EQ(ReadAndDiscard().Value, c.Value);
  }
}

TEST(NumberRead, DiscardDropsTheRestOfTheLine) {
  FreshConsole();
  TypeKeys("7 8\r9\r");
  EXPECT_EQ(ReadAndDiscard().Value, 7);
  EXPECT_EQ(ReadAndDiscard().Value, 9);
  // Without the discard the next read takes the next token of the line.
  TypeKeys("1 2\r");
  int32_t value = 0;
  ConsoleReadNumber(value);
  EXPECT_EQ(value, 1);
  ConsoleReadNumber(value);
  EXPECT_EQ(value, 2);
}

TEST(NumberRead, TokenIsAtMost32Characters) {
  FreshConsole();
  // 33 characters: the first read takes the 32 zeros, and the 7 is left as a token of its own.
  TypeKeys(std::string(32, '0') + "7\r");
  int32_t value = -1;
  ConsoleReadNumber(value);
  EXPECT_EQ(value, 0);
  ConsoleReadNumber(value);
  EXPECT_EQ(value, 7);
}

TEST(NumberRead, NoNumberLeaves106PendingUntilTheQuery) {
  struct Case {
    const char* Name;
    std::string Keys;
    int32_t Next;  // what the next read finds on the failed line
  } cases[] = {
      {"letters", "abc 5\r", 5},
      {"trailing sign", "5- 5\r", 5},
      {"too big", "2147483648 5\r", 5},
      {"33 digits cut to 32", std::string(32, '9') + "8 5\r", 8},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.Name);
    FreshConsole();
    TypeKeys(c.Keys);
    int32_t value = -1;
    ConsoleReadNumber(value);
    EXPECT_EQ(value, 0);
    // While the error is pending: no discard, no output, no read.
    ConsoleDiscardLine();
    // Taken after the failed line's echo, so output from the calls below would change the size. It
    // is also where "seen" must start, since reading the rest of the line echoes nothing.
    size_t echoed = Machine.Console.Written.size();
    ConsoleWriteText("lost");
    ConsoleWriteLineEnd();
    TypeKeys("6\r");
    // Tells a skipped read, which leaves value alone, from a failed one, which stores 0.
    value = -1;
    ConsoleReadNumber(value);
    EXPECT_EQ(value, -1);
    EXPECT_EQ(Machine.Console.Written.size(), echoed);
    EXPECT_EQ(ConsoleIoResult(), 106);
    EXPECT_EQ(ConsoleIoResult(), 0);
    // The rest of the failed line is still there; output works again.
    EXPECT_EQ(ReadAndDiscard().Value, c.Next);
    ConsoleWriteText("seen");
    EXPECT_EQ(WrittenText(echoed), "seen");
    // The 6 typed while the error was pending is still waiting in the keyboard.
    EXPECT_EQ(ReadAndDiscard().Value, 6);
  }
}

TEST(NumberRead, EndOfInputBeforeATokenGivesZeroWithoutError) {
  // None of these holds a token when the input ends; the last erases its own digits.
  const std::string cases[] = {"", "   ", "\r\r", "12\b\b"};
  for (const std::string& keys : cases) {
    SCOPED_TRACE("\"" + keys + "\"");
    FreshConsole();
    TypeKeys(keys);
    ReadResult r = ReadAndDiscard();
    EXPECT_EQ(r.Value, 0);
    EXPECT_EQ(r.Error, 0);
  }
  // And every read after the end.
  EXPECT_EQ(ReadAndDiscard().Value, 0);
}

}  // namespace
