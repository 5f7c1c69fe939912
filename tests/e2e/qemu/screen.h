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
  // The text from row on, joining the rows that the terminal wrapped (a
  // row filled to the last column continues on the next).
  std::string Line(int row) const;
  // The first row whose text contains needle, or -1.
  int Find(const std::string& needle) const;
  // The first row whose Line contains needle, or -1.
  int FindLine(const std::string& needle) const;
};

// Parses capture-pane -e output. SGR colours map back to PC attributes:
// ANSI colour n is PC colour n with bits 0 and 2 exchanged; bright
// foregrounds (90-97, or bold with 30-37) set bit 3; default colours are
// light grey on black.
Screen ParseCapture(const std::string& capture);

// The row that markup text stands for: "\N\" sets attribute N, "\\" is a
// backslash, bytes are code page 437. Cells past the text are blanks.
std::vector<ScreenCell> MarkupCells(const std::string& markup);

// Whether a row shows markup: every character matches, and so does the
// attribute of each non-blank cell; blank cells need only the background.
bool RowMatches(const Screen& screen, int row, const std::string& markup);
