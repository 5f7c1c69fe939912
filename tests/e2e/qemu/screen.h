#pragma once
// The guest's serial console as the terminal emulator shows it: 80x25 cells,
// each a character and a PC text attribute, read back from tmux's
// "capture-pane -e" output (text with SGR colour sequences).
#include <cstdint>
#include <string>
#include <vector>

struct ScreenCell {
  char32_t Ch = U' ';
  uint8_t Attr = 0x07;
};

struct Screen {
  static constexpr int Rows = 25;
  static constexpr int Columns = 80;
  ScreenCell Cells[Rows][Columns];

  // The characters of a row as UTF-8, trailing blanks removed.
  std::string Text(int row) const;
  // The row in the program's colour markup ("\14\01F0h\2\/"), trailing
  // blanks removed; a backslash shows as "\\".
  std::string Markup(int row) const;
  // The whole screen as text, one row a line, for failure messages.
  std::string Dump() const;
  // The screen's lines as the terminal wrapped them, joined again (tmux
  // capture-pane -J), trailing blanks removed; filled by Guest::Capture.
  std::vector<std::string> Joined;
  // The first row whose text contains needle, or -1.
  int Find(const std::string& needle) const;
  // The first joined line that contains needle, or an empty text.
  std::string FindLine(const std::string& needle) const;
};

// Parses capture-pane -e output. SGR colours map back to PC attributes:
// ANSI colour n is PC colour n with bits 0 and 2 exchanged; bright
// foregrounds (90-97, or bold with 30-37) set bit 3; default colours are
// light grey on black.
Screen ParseCapture(const std::string& capture);

// A raw stream of terminal output (as tmux pipe-pane records it) in the
// program's markup: printable characters with "\N\" where the attribute
// changes, and the controls that act as <CR>, <LF> and <BS>. Shows what
// was written even where later output covered it on the screen.
std::string StreamMarkup(const std::string& raw);

// The character of a code-page-437 byte, for the bytes that the dialogue's
// screens use beyond ASCII (FEh is U+25A0); any other is U+FFFD.
char32_t Cp437(uint8_t b);

// The row that markup text stands for: "\N\" sets attribute N, "\\" is a
// backslash, bytes are code page 437. Cells past the text are blanks.
std::vector<ScreenCell> MarkupCells(const std::string& markup);

// Whether a row shows markup: every character matches, and so does the
// attribute of each non-blank cell; blank cells need only the background.
bool RowMatches(const Screen& screen, int row, const std::string& markup);
