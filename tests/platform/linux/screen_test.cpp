// The bytes the linux console sends for what the program draws.
#include <termios.h>

#include <gtest/gtest.h>

#include <set>
#include <string>
#include <utility>
#include <vector>

#include "capture.h"
#include "platform/bios.h"
#include "platform/linux/console/terminal.h"
#include "platform/screen.h"

namespace {

using CellRuns = std::vector<std::pair<std::string, uint8_t>>;  // runs of text in an attribute

// Draws the runs back to back on one screen, so a colour change can fall only where one run meets
// the next.
void DrawAll(const CellRuns& cells) {
  for (const auto& [text, attribute] : cells) Draw(text, attribute);
}

// Exactly one full row: drawn from the first column, it ends with the wrap to the next line.
const std::string X80(80, 'x');

}  // namespace

// The attribute holds the foreground in bits 0-3, the background in bits 4-6 and blinking in bit
// 7. 8Eh is therefore blinking, background 0 and foreground 14: 0;93;40;5. Each sequence starts
// with 0, which clears a blink left by the colour before it.
TEST(TerminalScreen, ColourChangesOnlyWhenTheAttributeOfADrawnCharacterChanges) {
  struct Case {
    const char* Name;
    CellRuns Cells;
    std::string Expected;
  };
  const Case cases[] = {
      {"first character sends its colour", {{"A", 0x07}}, "\x1b[0;37;40mA"},
      {"same attribute sends nothing more", {{"AB", 0x07}, {"C", 0x07}}, "\x1b[0;37;40mABC"},
      {"light cyan on black", {{"Kestrow", 0x0B}}, "\x1b[0;96;40mKestrow"},
      {"yellow on blue", {{"y", 0x1E}}, "\x1b[0;93;44my"},
      {"blinking yellow", {{"b", 0x8E}}, "\x1b[0;93;40;5mb"},
      {"blinking white on red", {{"w", 0xCF}}, "\x1b[0;97;41;5mw"},
      {"black on grey", {{"k", 0x70}}, "\x1b[0;30;47mk"},
      {"back to an earlier colour",
       {{"a", 0x0B}, {"b", 0x02}, {"c", 0x0B}},
       "\x1b[0;96;40ma\x1b[0;32;40mb\x1b[0;96;40mc"},
      {"control bytes send no colour",
       {{"A", 0x07}, {"\b\r\n\a", 0x0C}, {"B", 0x07}, {"C", 0x0C}},
       "\x1b[0;37;40mA\b\r\n\aB\x1b[0;91;40mC"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.Name);
    // A new capture for each row: the second row starts in 07h, where the first ended, and still
    // expects its colour to be sent.
    ScreenCapture screen(ScreenCapture::Terminal);
    DrawAll(c.Cells);
    EXPECT_EQ(Visible(screen.Take()), Visible(c.Expected));
  }
}

TEST(TerminalScreen, EveryPcColourHasItsAnsiColour) {
  // PC order black, blue, green, cyan, red, magenta, brown, grey.
  const int foreground[16] = {30, 34, 32, 36, 31, 35, 33, 37, 90, 94, 92, 96, 91, 95, 93, 97};
  // The PC has blue in bit 0 and red in bit 2, ANSI the other way round, so blue (1) becomes 44
  // and red (4) becomes 41.
  const int background[8] = {40, 44, 42, 46, 41, 45, 43, 47};
  ScreenCapture screen(ScreenCapture::Terminal);
  for (int f = 0; f < 16; ++f)
    for (int b = 0; b < 8; ++b) {
      SCOPED_TRACE(testing::Message() << "fg " << f << " bg " << b);
      // The carriage return keeps the cursor in the first column; without it the 128 characters
      // would wrap at column 80 and add line ends. Each pass has a different attribute from the
      // last, so a colour is due each time.
      Draw("x\r", static_cast<uint8_t>(b << 4 | f));
      EXPECT_EQ(Visible(screen.Take()),
                Visible("\x1b[0;" + std::to_string(foreground[f]) + ";" + std::to_string(background[b]) + "mx\r"));
    }
}

// Every byte but the four that act is a code-page-437 glyph: one UTF-8
// character, none a control character (C0, DEL or C1), no two alike but
// the two blanks 00h and 20h.
TEST(TerminalScreen, EveryByteIsDrawnAsItsGlyph) {
  // Plain output carries no colour sequences, which leaves just the glyph's own bytes to decode.
  ScreenCapture screen(ScreenCapture::Plain);
  std::set<std::u32string> seen;
  std::string glyph[256];
  for (int ch = 0; ch < 256; ++ch) {
    if (ch == 0x07 || ch == 0x08 || ch == 0x0A || ch == 0x0D) continue;
    SCOPED_TRACE(testing::Message() << "byte " << std::hex << ch);
    ScreenWriteByte(static_cast<uint8_t>(ch), 0x07);
    // Returns to the first column so that no wrap gets into the output, and gives a known last
    // byte to take off below.
    ScreenWriteByte(0x0D, 0x07);
    std::string out = screen.Take();
    ASSERT_GE(out.size(), 2u);
    ASSERT_EQ(out.back(), '\r');
    out.pop_back();
    glyph[ch] = out;
    // One UTF-8 sequence, decoded.
    unsigned char lead = static_cast<unsigned char>(out[0]);
    // The lead byte's top bits give the length: 0 for one byte, 110 for two, 1110 for three. Other
    // leads give 0, which fails the size check because the output is not empty.
    size_t length = lead < 0x80 ? 1 : lead >> 5 == 0x6 ? 2 : lead >> 4 == 0xE ? 3 : 0;
    ASSERT_EQ(out.size(), length) << Visible(out);
    char32_t code = length == 1 ? lead : length == 2 ? lead & 0x1F : lead & 0x0F;
    for (size_t i = 1; i < length; ++i) {
      ASSERT_EQ(static_cast<unsigned char>(out[i]) >> 6, 2) << Visible(out);
      // Each continuation byte adds six bits. For E2 86 92 the code goes 2h, 86h, 2192h, the right
      // arrow.
      code = code << 6 | (out[i] & 0x3F);
    }
    EXPECT_TRUE(code >= 0x20 && code != 0x7F && !(code >= 0x80 && code < 0xA0))
        << std::hex << static_cast<uint32_t>(code);
    // 00h shares its blank with 20h, so it stays out of the set. FFh can go in, being U+00A0 and
    // not U+0020.
    if (ch != 0x00) {
      EXPECT_TRUE(seen.insert(std::u32string(1, code)).second) << "glyph used twice";
    }
  }
  const std::pair<int, const char*> known[] = {
      {0x00, " "}, {0x01, "☺"},  {0x09, "○"}, {0x0C, "♀"},      {0x1A, "→"}, {0x1B, "←"}, {0x1F, "▼"},
      {0x41, "A"}, {0x5C, "\\"}, {0x7F, "⌂"}, {0x80, "Ç"},      {0x9B, "¢"}, {0x9E, "₧"}, {0xA8, "¿"},
      {0xB0, "░"}, {0xC4, "─"},  {0xCD, "═"}, {0xDB, "█"},      {0xE1, "ß"}, {0xE6, "µ"}, {0xEE, "ε"},
      {0xF9, "∙"}, {0xFA, "·"},  {0xFE, "■"}, {0xFF, "\u00A0"},
  };
  for (const auto& [ch, expected] : known) {
    SCOPED_TRACE(testing::Message() << "byte " << std::hex << ch);
    EXPECT_EQ(glyph[ch], expected);
  }
}

// A model text, a message or a file's bytes never reach the terminal as a
// control sequence: ESC [ 2 J, and its one-byte C1 form 9Bh, show as
// glyphs; the only escape written is the console's own colour change.
TEST(TerminalScreen, EscapeSequencesInTextShowAsGlyphs) {
  ScreenCapture screen(ScreenCapture::Terminal);
  // The literal is split after \x9b because a hex escape takes in every hex digit that follows,
  // and would swallow the 2. The 07h still acts as a bell; the other control bytes become glyphs.
  Draw(
      "MODEL\x1b[2J\x9b"
      "2J\x1b]0;owned\x07!",
      0x0F);
  EXPECT_EQ(Visible(screen.Take()), Visible("\x1b[0;97;40mMODEL←[2J¢2J←]0;owned\a!"));
}

TEST(TerminalScreen, ControlBytesMoveTheCursorAsOnAPc) {
  struct Case {
    const char* Name;
    std::string Text;
    std::string Expected;
  };
  // The expected bytes follow a column count that wraps as the 80th column is filled. After 12345
  // and a line feed the count is still 5, so 75 more characters reach 80 and the wrap comes before
  // y. After 79 characters a backspace leaves 78, so y and z fill the row.
  const Case cases[] = {
      {"backspace in the first column does nothing", "\b", ""},
      {"backspace moves left, erasing nothing", "ab\b", "ab\b"},
      {"backspace stops at the first column", "a\b\b\bb", "a\bb"},
      {"line feed moves down only", "a\nb", "a\nb"},
      {"carriage return", "ab\rc", "ab\rc"},
      {"bell", "\a", "\a"},
      {"the 80th character takes the cursor to the next line", X80 + "y", X80 + "\r\ny"},
      {"a line end after 80 characters makes an empty line", X80 + "\r\n", X80 + "\r\n\r\n"},
      {"line feed keeps the column",
       "12345\n" + std::string(75, 'x') + "y",
       "12345\n" + std::string(75, 'x') + "\r\ny"},
      {"carriage return starts the count again", "12345\r" + X80, "12345\r" + X80 + "\r\n"},
      {"backspace counts back", std::string(79, 'x') + "\byz", std::string(79, 'x') + "\byz\r\n"},
      {"backspace after a wrap is in the first column", X80 + "\b", X80 + "\r\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.Name);
    ScreenCapture screen(ScreenCapture::Plain);
    Draw(c.Text, 0x07);
    EXPECT_EQ(Visible(screen.Take()), Visible(c.Expected));
  }
}

// On a terminal the line feed arrives as written: no carriage return is
// added by the terminal's output processing.
TEST(TerminalScreen, TerminalGetsTheBytesAsWritten) {
  ScreenCapture screen(ScreenCapture::Terminal);
  // With output processing left on, the terminal could turn the lone line feed into a carriage
  // return and line feed.
  Draw("a\nb\r\n", 0x07);
  EXPECT_EQ(Visible(screen.Take()), Visible("\x1b[0;37;40ma\nb\r\n"));
}

TEST(TerminalScreen, ModeSetClearsAndHomes) {
  {
    ScreenCapture screen(ScreenCapture::Terminal);
    Draw("abc", 0x1E);
    // The colour goes back to grey on black before the clear, since many terminals erase with the
    // current background and would leave a blue screen. The d in 07h then needs no colour of its
    // own.
    BiosSetVideoMode(0x03);
    Draw("d", 0x07);
    // Homing also restarts the column count: d and 79 x fill the first row, and the 80th x lands
    // on the next.
    Draw(X80, 0x1E);
    EXPECT_EQ(Visible(screen.Take()),
              Visible("\x1b[0;93;44mabc\x1b[0;37;40m\x1b[2J\x1b[Hd\x1b[0;93;44m" + std::string(79, 'x') + "\r\nx"));
  }
  {
    SCOPED_TRACE("already grey: no colour change");
    ScreenCapture screen(ScreenCapture::Terminal);
    Draw("a", 0x07);
    BiosSetVideoMode(0x03);
    Draw("b", 0x07);
    EXPECT_EQ(Visible(screen.Take()), Visible("\x1b[0;37;40ma\x1b[2J\x1b[Hb"));
  }
  {
    SCOPED_TRACE("plain output starts a fresh line");
    ScreenCapture screen(ScreenCapture::Plain);
    // Nothing has been drawn yet, so this mode set writes nothing. The second one finds the cursor
    // after abc and ends that line, and the 80 characters after it wrap as a full row.
    BiosSetVideoMode(0x03);
    Draw("abc", 0x07);
    BiosSetVideoMode(0x03);
    Draw(X80, 0x07);
    EXPECT_EQ(Visible(screen.Take()), Visible("abc\r\n" + X80 + "\r\n"));
  }
}

// Giving the terminal back resets the colours once they were used, and
// only then; plain output never gets an escape.
TEST(TerminalScreen, RestoreResetsColoursAndSettings) {
  {
    ScreenCapture screen(ScreenCapture::Terminal);
    // Must be read before the first Draw, as by the time that returns the terminal is already in
    // raw mode.
    termios before{};
    tcgetattr(screen.Slave(), &before);
    Draw("a\n", 0x07);
    termios raw{};
    tcgetattr(screen.Slave(), &raw);
    EXPECT_FALSE(raw.c_oflag & OPOST);
    TerminalRestore();
    EXPECT_EQ(Visible(screen.Take()), Visible("\x1b[0;37;40ma\n\x1b[0m"));
    termios after{};
    tcgetattr(screen.Slave(), &after);
    EXPECT_EQ(after.c_oflag, before.c_oflag);
    EXPECT_EQ(after.c_lflag, before.c_lflag);
    EXPECT_EQ(after.c_iflag, before.c_iflag);
    TerminalRestore();
    EXPECT_EQ(screen.Take(), "") << "a second restore writes nothing";
    // The reset took the terminal out of 07h, so the remembered colour no longer holds and the
    // same attribute must be sent once more.
    Draw("b", 0x07);
    EXPECT_EQ(Visible(screen.Take()), Visible("\x1b[0;37;40mb")) << "the colour is sent again";
  }
  {
    ScreenCapture screen(ScreenCapture::Terminal);
    // Only control bytes are drawn, and these send no colour even with attribute 0Ch, so there is
    // nothing to reset.
    Draw("\r\n", 0x0C);
    TerminalRestore();
    EXPECT_EQ(Visible(screen.Take()), "\\r\\n") << "no colour used, none reset";
  }
  {
    ScreenCapture screen(ScreenCapture::Plain);
    Draw("a", 0x0C);
    TerminalRestore();
    EXPECT_EQ(screen.Take(), "a");
  }
}
