/*
 * Turns terminal text with colour sequences into characters with PC attributes, and compares
 * screen rows with the tests' backslash markup. NextChar decodes one character at a time and
 * updates a Pen on the way; ParseCapture puts the results into cells, while StreamMarkup writes
 * them out as markup. MarkupCells goes from markup back to cells, which RowMatches compares with a
 * row. One Pen lasts for a whole parse, so a colour holds across line ends until a sequence
 * changes it.
 */
#include "screen.h"

#include <cstdlib>
#include <sstream>

namespace {

// The mask 0Ah keeps bits 1 and 3 in place while bits 0 and 2 trade places: ANSI 3 (011) becomes 6
// (110), and ANSI 1 becomes 4.
uint8_t AnsiToPc(int ansi) { return static_cast<uint8_t>((ansi & 0x0A) | ((ansi & 1) << 2) | ((ansi & 4) >> 2)); }

// The terminal's state in ANSI numbers; Attr converts it only when a character is stored, so bold
// and colour may come in either order.
struct Pen {
  int Fg = -1;  // ANSI index 0-15, -1 the default
  int Bg = -1;
  bool Bold = false;
  bool Blink = false;
  void Reset() { *this = Pen(); }
  uint8_t Attr() const {
    uint8_t fg = Fg < 0 ? 7 : AnsiToPc(Fg & 7) | (Fg >= 8 ? 8 : 0);
    // Bold lifts the default foreground as well: 7 becomes 15.
    if (Bold && Fg < 8) fg |= 8;
    // A bright background loses its brightness here, since bit 7 of the attribute means blink:
    // index 12 gives the same 1 as index 4.
    uint8_t bg = Bg < 0 ? 0 : AnsiToPc(Bg & 7);
    return static_cast<uint8_t>(fg | (bg << 4) | (Blink ? 0x80 : 0));
  }
};

// Codes apply from left to right on top of what the pen holds, and unknown ones change nothing. A
// sequence without parameters is a reset, the same as code 0.
void ApplySgr(Pen& pen, const std::vector<int>& params) {
  if (params.empty()) {
    pen.Reset();
    return;
  }
  for (size_t i = 0; i < params.size(); ++i) {
    int p = params[i];
    if (p == 0)
      pen.Reset();
    else if (p == 1)
      pen.Bold = true;
    else if (p == 22)
      pen.Bold = false;
    else if (p == 5 || p == 6)
      pen.Blink = true;
    else if (p == 25)
      pen.Blink = false;
    else if (p >= 30 && p <= 37)
      pen.Fg = p - 30;
    else if (p == 39)
      pen.Fg = -1;
    else if (p >= 40 && p <= 47)
      pen.Bg = p - 40;
    else if (p == 49)
      pen.Bg = -1;
    else if (p >= 90 && p <= 97)
      pen.Fg = p - 90 + 8;
    else if (p >= 100 && p <= 107)
      pen.Bg = p - 100 + 8;
    else if ((p == 38 || p == 48) && i + 2 < params.size() && params[i + 1] == 5) {
      // Indexes below 16 are the ANSI colours, so 9 ends as attribute 12. Higher ones have no PC
      // counterpart here and count as 7.
      int n = params[i + 2];
      (p == 38 ? pen.Fg : pen.Bg) = n < 16 ? n : 7;
      // Passes the 5 and the index; otherwise the loop would take that 5 for blink.
      i += 2;
    } else if ((p == 38 || p == 48) && i + 4 < params.size() && params[i + 1] == 2) {
      // A 24-bit colour leaves the pen as it was, but its numbers must be passed or they would be
      // read as codes of their own.
      i += 4;
    }
  }
}

// Each byte after the first carries six bits: U+25A0 is written as E2 96 A0.
void AppendUtf8(std::string& out, char32_t c) {
  if (c < 0x80) {
    out += static_cast<char>(c);
  } else if (c < 0x800) {
    out += static_cast<char>(0xC0 | (c >> 6));
    out += static_cast<char>(0x80 | (c & 0x3F));
  } else if (c < 0x10000) {
    out += static_cast<char>(0xE0 | (c >> 12));
    out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (c & 0x3F));
  } else {
    out += static_cast<char>(0xF0 | (c >> 18));
    out += static_cast<char>(0x80 | ((c >> 12) & 0x3F));
    out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (c & 0x3F));
  }
}

// Takes the next character of terminal output at text[i], applying any
// CSI sequences before it to pen (SGR) or skipping them. False at the end.
bool NextChar(const std::string& text, size_t& i, Pen& pen, char32_t& c) {
  while (i < text.size()) {
    unsigned char b = static_cast<unsigned char>(text[i]);
    if (b == 0x1B && i + 1 < text.size() && text[i + 1] == '[') {
      size_t j = i + 2;
      std::vector<int> params;
      // -1 means no digit seen yet, which tells a missing parameter from a written 0.
      int value = -1;
      while (j < text.size() && ((text[j] >= '0' && text[j] <= '9') || text[j] == ';' || text[j] == '?')) {
        if (text[j] == ';') {
          params.push_back(value < 0 ? 0 : value);
          value = -1;
        } else if (text[j] != '?') {
          value = (value < 0 ? 0 : value * 10) + (text[j] - '0');
        }
        ++j;
      }
      // An empty parameter counts as 0, so "1;" gives 1 and 0, but a sequence with no parameters
      // at all leaves the list empty for ApplySgr.
      if (value >= 0 || !params.empty()) params.push_back(value < 0 ? 0 : value);
      if (j < text.size() && text[j] == 'm') ApplySgr(pen, params);
      // Steps over the final byte whatever it is. In a sequence cut off by the end of the text, i
      // lands past the end and the loop stops.
      i = j + 1;
      continue;
    }
    size_t len = 1;
    if (b < 0x80)
      c = b;
    else if ((b & 0xE0) == 0xC0)
      c = b & 0x1F, len = 2;
    else if ((b & 0xF0) == 0xE0)
      c = b & 0x0F, len = 3;
    else
      c = b & 0x07, len = 4;
    // The test on i + k keeps a character cut short at the end from reading beyond the text.
    for (size_t k = 1; k < len && i + k < text.size(); ++k) c = (c << 6) | (text[i + k] & 0x3F);
    i += len;
    return true;
  }
  return false;
}

}  // namespace

char32_t Cp437(uint8_t b) {
  if (b < 0x80) return b;
  if (b == 0xFE) return U'\u25A0';
  return U'\uFFFD';
}

Screen ParseCapture(const std::string& capture) {
  Screen screen;
  Pen pen;
  int row = 0, col = 0;
  size_t i = 0;
  char32_t c;
  // Input past row 25 is not read, and characters past column 80 are dropped until the next
  // newline. Cells that get no character keep their default, a grey blank.
  while (row < Screen::Rows && NextChar(capture, i, pen, c)) {
    if (c == U'\n') {
      ++row;
      col = 0;
    } else if (col < Screen::Columns) {
      screen.Cells[row][col++] = ScreenCell{c, pen.Attr()};
    }
  }
  return screen;
}

std::string StreamMarkup(const std::string& raw) {
  std::string out;
  Pen pen;
  // No attribute equals -1, so the first printable character always gets its mark.
  int attr = -1;
  size_t i = 0;
  char32_t c;
  while (NextChar(raw, i, pen, c)) {
    if (c == U'\r')
      out += "<CR>";
    else if (c == U'\n')
      out += "<LF>";
    else if (c == 0x08)
      out += "<BS>";
    else if (c < 0x20)
      out.append("<").append(std::to_string(static_cast<int>(c))).append(">");
    else {
      if (pen.Attr() != attr) {
        attr = pen.Attr();
        out.append("\\").append(std::to_string(attr)).append("\\");
      }
      if (c == U'\\')
        out += "\\\\";
      else
        AppendUtf8(out, c);
    }
  }
  return out;
}

std::string Screen::Text(int row) const {
  std::string out;
  int end = Columns;
  while (end > 0 && Cells[row][end - 1].Ch == U' ') --end;
  for (int c = 0; c < end; ++c) AppendUtf8(out, Cells[row][c].Ch);
  return out;
}

std::string Screen::Markup(int row) const {
  std::string out;
  int end = Columns;
  while (end > 0 && Cells[row][end - 1].Ch == U' ') --end;
  int attr = -1;
  for (int c = 0; c < end; ++c) {
    const ScreenCell& cell = Cells[row][c];
    // A blank in another attribute gets no mark; the change is written at the next visible
    // character, if it still differs.
    if (cell.Attr != attr && cell.Ch != U' ') {
      out.append("\\").append(std::to_string(cell.Attr)).append("\\");
      attr = cell.Attr;
    }
    if (cell.Ch == U'\\')
      out += "\\\\";
    else
      AppendUtf8(out, cell.Ch);
  }
  return out;
}

std::string Screen::Dump() const {
  std::ostringstream out;
  for (int r = 0; r < Rows; ++r) out << (r < 10 ? " " : "") << r << "|" << Markup(r) << "\n";
  return out.str();
}

int Screen::Find(const std::string& needle) const {
  for (int r = 0; r < Rows; ++r)
    if (Text(r).find(needle) != std::string::npos) return r;
  return -1;
}

std::vector<ScreenCell> MarkupCells(const std::string& markup) {
  std::vector<ScreenCell> cells;
  uint8_t attr = 0x07;
  for (size_t i = 0; i < markup.size(); ++i) {
    if (markup[i] == '\\') {
      size_t end = markup.find('\\', i + 1);
      // Two backslashes side by side are a literal one, in the current attribute. Otherwise the
      // text up to the next backslash is the attribute number, as in "\14\".
      if (end == i + 1) {
        cells.push_back({U'\\', attr});
        i = end;
        continue;
      }
      attr = static_cast<uint8_t>(std::atoi(markup.substr(i + 1, end - i - 1).c_str()));
      i = end;
      continue;
    }
    cells.push_back({Cp437(static_cast<uint8_t>(markup[i])), attr});
  }
  return cells;
}

bool RowMatches(const Screen& screen, int row, const std::string& markup) {
  std::vector<ScreenCell> want = MarkupCells(markup);
  if (want.size() > static_cast<size_t>(Screen::Columns)) return false;
  for (int c = 0; c < Screen::Columns; ++c) {
    const ScreenCell& got = screen.Cells[row][c];
    ScreenCell expect = c < static_cast<int>(want.size()) ? want[c] : ScreenCell{U' ', 0x07};
    // Characters are compared over all 80 columns, so text left on the screen after the expected
    // end fails the match.
    if (got.Ch != expect.Ch) return false;
    if (c >= static_cast<int>(want.size())) continue;  // past the text: any blank
    // The mask 70h takes the background bits alone: a blank with 0Eh matches 07h, while one with
    // 17h does not.
    if (expect.Ch == U' ' ? (got.Attr & 0x70) != (expect.Attr & 0x70) : got.Attr != expect.Attr) return false;
  }
  return true;
}

// Searches Joined rather than the cells, so it finds text that wraps over two rows, which Find
// misses.
std::string Screen::FindLine(const std::string& needle) const {
  for (const std::string& line : Joined)
    if (line.find(needle) != std::string::npos) return line;
  return {};
}
