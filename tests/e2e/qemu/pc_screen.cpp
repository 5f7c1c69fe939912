/*
 * Rebuilds a grid of character cells from two kinds of monitor output, and compares a row of it
 * with marked-up text. Video memory gives real characters and attributes. A screen dump gives only
 * colours, so each cell is reduced to a blank or a '*' with an attribute worked out by counting
 * pixels. CellColoursMatch relies on that reduction and compares blankness and colours, not
 * letters.
 */
#include "pc_screen.h"

#include <sstream>

namespace {

// The framebuffer console's font cell.
constexpr int CellWidth = 8;
constexpr int CellHeight = 16;

// The sixteen colours of the Linux console's default palette, by PC colour
// number, as the framebuffer shows them.
constexpr uint32_t ConsolePalette[16] = {0x000000,
                                         0x0000AA,
                                         0x00AA00,
                                         0x00AAAA,
                                         0xAA0000,
                                         0xAA00AA,
                                         0xAA5500,
                                         0xAAAAAA,
                                         0x555555,
                                         0x5555FF,
                                         0x55FF55,
                                         0x55FFFF,
                                         0xFF5555,
                                         0xFF55FF,
                                         0xFFFF55,
                                         0xFFFFFF};

// Only exact palette values count; -1 stands for any other colour.
int PaletteIndex(uint32_t rgb) {
  for (int i = 0; i < 16; ++i)
    if (ConsolePalette[i] == rgb) return i;
  return -1;
}

}  // namespace

Screen ParseVideoMemory(const std::string& dump) {
  Screen screen;
  constexpr int Cells = Screen::Rows * Screen::Columns;
  std::istringstream lines(dump);
  int cell = 0;
  for (std::string line; std::getline(lines, line) && cell < Cells;) {
    size_t colon = line.find(':');
    // Lines without an address and colon are skipped and do not advance the cell count.
    if (colon == std::string::npos) continue;
    std::istringstream words(line.substr(colon + 1));
    for (std::string word; words >> word && cell < Cells; ++cell) {
      // The word 0x0b4b splits into character 4Bh, 'K', and attribute 0Bh. Cell 80 is the first of
      // row 1.
      unsigned value = static_cast<unsigned>(std::stoul(word, nullptr, 16));
      uint8_t ch = static_cast<uint8_t>(value & 0xFF);
      screen.Cells[cell / Screen::Columns][cell % Screen::Columns] = {ch == 0 ? U' ' : Cp437(ch),
                                                                      static_cast<uint8_t>(value >> 8)};
    }
  }
  return screen;
}

Screen ParseFramebuffer(const std::string& ppm) {
  Screen cells;
  // "P6", width, height, 255, one whitespace, then the RGB bytes.
  std::istringstream header(ppm);
  std::string magic;
  int width = 0, height = 0, maxValue = 0;
  header >> magic >> width >> height >> maxValue;
  // Input that fails these checks, or the length check below, gives the default Screen.
  if (!header || magic != "P6" || maxValue != 255 || width <= 0 || height <= 0) return cells;
  // The one whitespace byte after 255 is skipped by count, because a pixel byte may itself look
  // like whitespace.
  size_t start = static_cast<size_t>(header.tellg()) + 1;
  // This check keeps colourAt inside the string for every pixel within width and height.
  if (ppm.size() < start + 3ul * width * height) return cells;
  auto colourAt = [&](int x, int y) {
    const unsigned char* p = reinterpret_cast<const unsigned char*>(ppm.data()) + start + 3ul * (y * width + x);
    return PaletteIndex(static_cast<uint32_t>(p[0] << 16 | p[1] << 8 | p[2]));
  };
  // Only cells that lie wholly in the picture are read. At 800x600 there is room for 100 columns
  // and 37 rows, and the Screen's own size ends the loops.
  for (int row = 0; row < Screen::Rows && (row + 1) * CellHeight <= height; ++row)
    for (int column = 0; column < Screen::Columns && (column + 1) * CellWidth <= width; ++column) {
      int count[16] = {};
      for (int y = 0; y < CellHeight; ++y)
        for (int x = 0; x < CellWidth; ++x) {
          int colour = colourAt(column * CellWidth + x, row * CellHeight + y);
          if (colour >= 0) ++count[colour];
        }
      // The commonest colour is the background and the next commonest the foreground, with ties
      // going to the lower number. A cell with 120 black pixels and 8 light cyan ones gives
      // attribute 0Bh.
      int background = 0, foreground = -1;
      for (int c = 0; c < 16; ++c)
        if (count[c] > count[background]) background = c;
      for (int c = 0; c < 16; ++c)
        if (c != background && count[c] > 0 && (foreground < 0 || count[c] > count[foreground])) foreground = c;
      // A cell of one colour cannot show its foreground, so 7 is filled in.
      cells.Cells[row][column] = foreground < 0 ? ScreenCell{U' ', static_cast<uint8_t>(background << 4 | 0x07)}
                                                : ScreenCell{U'*', static_cast<uint8_t>(background << 4 | foreground)};
    }
  return cells;
}

bool CellColoursMatch(const Screen& cells, int row, const std::string& markup) {
  std::vector<ScreenCell> want = MarkupCells(markup);
  if (want.size() > static_cast<size_t>(Screen::Columns)) return false;
  for (size_t c = 0; c < want.size(); ++c) {
    const ScreenCell& got = cells.Cells[row][c];
    if (want[c].Ch == U' ') {
      // On a blank only the three background bits count, so 17h matches 1Eh. A glyph must match in
      // the whole attribute.
      if (got.Ch != U' ' || (got.Attr & 0x70) != (want[c].Attr & 0x70)) return false;
    } else if (got.Ch == U' ' || got.Attr != want[c].Attr) {
      return false;
    }
  }
  return true;
}
