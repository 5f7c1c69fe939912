/*
 * Puts texts with embedded colour codes through the two markup writers on the simulated console
 * and compares what was written, read back as markup, with an expected string. CheckCase runs one
 * table row: it starts a new console, sets TextAttr, calls the writer it was given and checks the
 * output and TextAttr. Machine and TextAttr are globals, so what one row leaves behind has to be
 * reset before the next.
 */
#include <gtest/gtest.h>

#include <string>

#include "console/markup.h"
#include "fresh_console.h"

namespace {

struct MarkupCase {
  const char* Name;
  std::string Text;
  // TextAttr before the call. Written is relative to it, so text in this attribute carries no code
  // in front.
  uint8_t StartAttr;
  // Everything written, in markup relative to startAttr (support/screen.h):
  // "\N\" where the attribute changes, a backslash character as "\\".
  std::string Written;
};

// Writes text with TextAttr = startAttr and checks what reached the screen
// and that TextAttr is back at its value.
void CheckCase(const MarkupCase& c, void (*write)(const ShortString&)) {
  SCOPED_TRACE(c.Name);
  FreshConsole();
  // Has to follow FreshConsole, which sets TextAttr to 07h itself.
  TextAttr = c.StartAttr;
  write(ShortString(c.Text.data(), c.Text.size()));
  EXPECT_EQ(WrittenMarkup(c.StartAttr), c.Written);
  EXPECT_EQ(TextAttr, c.StartAttr);
}

TEST(MarkupWriter, WritesEachRunInTheAttributeInForceAndRestoresTextAttr) {
  // A code counts by its low byte: 300 = 256 + 44 gives attribute 44 (2Ch). A code that is no
  // number is swallowed and the attribute stays, so "\1 2\x" writes a plain x.
  const MarkupCase cases[] = {
      // The program's own texts.
      {"light red message", "\\12\\Invalid selection !", 0x07, "\\12\\Invalid selection !"},
      {"runs in 15, 2, 15",
       "\\15\\ \xFE \\2\\Enabling SMART... \\15\\Ok",
       0x07,
       "\\15\\ \xFE \\2\\Enabling SMART... \\15\\Ok"},
      {"final code has no effect", "h\\2\\/\\14\\", 0x07, "h\\2\\/"},
      {"port and unit joined", "\\14\\01F0h\\2\\/\\14\\0\\2\\. ", 0x07, "\\14\\01F0h\\2\\/\\14\\0\\2\\. "},
      {"prompt with final code", "\\2\\Select new mode: \\15\\", 0x07, "\\2\\Select new mode: "},
      {"code alone", "\\15\\", 0x07, ""},
      {"backspace acts in 12", "\\12\\|\b", 0x07, "\\12\\|\b"},
      {"line end bytes pass through", "\\12\\a\r\nb", 0x07, "\\12\\a\r\nb"},
      // Edge cases.
      {"empty text", "", 0x1E, ""},
      {"no backslash, caller's attribute", "plain text", 0x1E, "plain text"},
      {"two backslashes in plain text", "ab\\\\cd", 0x1E, "ab\\\\cd"},
      {"backslash right after a code", "\\12\\\\\\Ok", 0x07, "\\12\\\\\\Ok"},
      {"ends with two backslashes", "ab\\\\", 0x07, "ab"},
      {"ends inside a code run", "ab\\12", 0x07, "ab"},
      {"code closed by the last character", "ab\\12\\", 0x07, "ab"},
      {"blanks before code", "\\ 12\\x", 0x07, "\\12\\x"},
      {"plus sign", "\\+12\\x", 0x07, "\\12\\x"},
      {"hex upper", "\\$0C\\x", 0x07, "\\12\\x"},
      {"hex lower", "\\$c\\x", 0x07, "\\12\\x"},
      {"blank behind code", "\\12 \\x", 0x07, "x"},
      {"blank inside code", "\\1 2\\x", 0x07, "x"},
      {"letter code", "\\x\\y", 0x07, "y"},
      {"lone minus", "\\-\\x", 0x07, "x"},
      {"lone blank", "\\ \\x", 0x07, "x"},
      {"256 is black on black", "\\256\\x", 0x07, "\\0\\x"},
      {"300 is 2Ch", "\\300\\x", 0x07, "\\44\\x"},
      {"-1 is 255", "\\-1\\x", 0x07, "\\255\\x"},
      {"eleven nines", "\\99999999999\\x", 0x07, "x"},
      {"bad code does not stop the text", "\\12\\\\x\\Ok", 0x07, "\\12\\Ok"},
      {"drive text is markup too", "AB\\14\\CD", 0x07, "AB\\14\\CD"},
      {"blink bit kept", "\\142\\x", 0x07, "\\142\\x"},
      {"codes from a coloured caller", "a\\14\\b\\7\\c", 0x1E, "a\\14\\b\\7\\c"},
  };
  for (const MarkupCase& c : cases) CheckCase(c, WriteMarkup);
}

TEST(MarkupWriter, LineEndComesAfterTheAttributeIsRestored) {
  const MarkupCase cases[] = {
      {"message", "\\12\\No IDE drives found", 0x07, "\\12\\No IDE drives found\\7\\\r\n"},
      {"empty text", "", 0x1E, "\r\n"},
      {"text ending inside a code", "\\2\\ok\\15", 0x1E, "\\2\\ok\\30\\\r\n"},
  };
  for (const MarkupCase& c : cases) CheckCase(c, WriteMarkupLine);

  // The line that scrolls in at the bottom is blank in the caller's attribute.
  FreshConsole(0x1E);
  // Row 24 is the bottom row, so the line end scrolls: the text moves up to row 23 and row 24 is
  // new.
  Machine.Console.CursorRow = 24;
  WriteMarkupLine("\\12\\last");
  EXPECT_EQ(ScreenRow(23, 0x1E), "\\12\\last");
  EXPECT_EQ(Machine.Console.Cells[24][0].Attr, 0x1E);
  EXPECT_EQ(Machine.Console.Cells[24][79].Attr, 0x1E);
}

}  // namespace
