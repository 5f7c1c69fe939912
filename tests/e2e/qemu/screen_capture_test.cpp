// The e2e suite reads the guest's screen back from tmux: its colours must
// come back as the PC attributes the program wrote, or the suite would pass
// a wrong screen.
#include "screen.h"

#include <gtest/gtest.h>

namespace {

// Each case parses a capture and compares its first row with markup. Code 93 is ANSI 11: its low
// bits 3 become 6, and brightness adds 8, giving 14. Codes 44 and 37 give background 1 and
// foreground 7, so 17h or 23, and blink adds 128 for 151.
TEST(ScreenCapture, SgrColoursBecomePcAttributes) {
  struct Case {
    const char* Name;
    const char* Capture;
    const char* Markup;
  } cases[] = {
      {"default colours are light grey", "plain", "\\7\\plain"},
      {"bright foregrounds", "\x1b[93mA\x1b[92mB\x1b[97mC\x1b[91mD\x1b[96mE", "\\14\\A\\10\\B\\15\\C\\12\\D\\11\\E"},
      {"bold makes a colour bright", "\x1b[1;33mY\x1b[22m\x1b[33mb", "\\14\\Y\\6\\b"},
      {"normal colours, ANSI order to PC order", "\x1b[31mr\x1b[34mb\x1b[32mg\x1b[36mc", "\\4\\r\\1\\b\\2\\g\\3\\c"},
      {"256-colour indexes below 16", "\x1b[38;5;9mX\x1b[38;5;2mY", "\\12\\X\\2\\Y"},
      {"background and blink", "\x1b[44;37mW\x1b[5mK\x1b[0mn", "\\23\\W\\151\\K\\7\\n"},
      {"a reset in the middle", "\x1b[93mA\x1b[mB", "\\14\\A\\7\\B"},
      {"the colour carries to the next line", "\x1b[93mA\nB", "\\14\\A"},
      {"UTF-8 block for code page 437 FEh", "\x1b[97m \xe2\x96\xa0 ", "\\15\\ \xFE "},
      {"a backslash", "\x1b[91m\\", "\\12\\\\\\"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.Name);
    Screen s = ParseCapture(c.Capture);
    EXPECT_TRUE(RowMatches(s, 0, c.Markup)) << s.Markup(0);
  }
  // The table looks at row 0 alone, so the colour carried past the newline is checked here on row
  // 1.
  Screen s = ParseCapture("\x1b[93mA\nB");
  EXPECT_TRUE(RowMatches(s, 1, "\\14\\B"));
}

// Guards against a match that is too lenient. The three refused texts differ from the screen in
// one way each: the colour of the slash, a letter too few and a letter too many.
TEST(ScreenCapture, RowMatchRejectsWrongColourOrText) {
  Screen s = ParseCapture("\x1b[93m01F0h\x1b[32m/ \x1b[97mMODEL\n");
  EXPECT_TRUE(RowMatches(s, 0, "\\14\\01F0h\\2\\/ \\15\\MODEL"));
  EXPECT_FALSE(RowMatches(s, 0, "\\14\\01F0h\\14\\/ \\15\\MODEL"));
  EXPECT_FALSE(RowMatches(s, 0, "\\14\\01F0h\\2\\/ \\15\\MODE"));
  EXPECT_FALSE(RowMatches(s, 0, "\\14\\01F0h\\2\\/ \\15\\MODELS"));
  EXPECT_EQ(s.Markup(0), "\\14\\01F0h\\2\\/ \\15\\MODEL");
}

}  // namespace
