// The boot image's scenarios read the PC's own screen through QEMU's
// monitor: a misread cell would pass a wrong screen, so the readers are
// checked on dumps made here.
#include "pc_screen.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

namespace {

// A dump of video memory in the monitor's layout, eight cells a line.
std::string VideoMemoryDump(const std::vector<uint16_t>& cells) {
  std::string dump;
  char text[32];
  for (size_t i = 0; i < cells.size(); ++i) {
    if (i % 8 == 0) {
      std::snprintf(text, sizeof text, "%s%016zx:", i ? "\n" : "", 0xB8000 + 2 * i);
      dump += text;
    }
    std::snprintf(text, sizeof text, " 0x%04x", cells[i]);
    dump += text;
  }
  return dump + "\n";
}

TEST(PcScreen, VideoMemoryGivesEachCellsCharacterAndAttribute) {
  std::vector<uint16_t> cells(Screen::Rows * Screen::Columns, 0x0720);
  const std::string banner = "Kestrow";
  for (size_t i = 0; i < banner.size(); ++i) cells[i] = static_cast<uint16_t>(0x0B00 | banner[i]);
  cells[3 * 80] = 0x0FFE;      // the block of the status lines
  cells[3 * 80 + 1] = 0x1700;  // NUL shows as a blank
  cells[24 * 80 + 79] = 0x4E21;
  Screen s = ParseVideoMemory(VideoMemoryDump(cells));
  EXPECT_TRUE(RowMatches(s, 0, "\\11\\Kestrow")) << s.Markup(0);
  EXPECT_EQ(s.Cells[3][0].Ch, U'\u25A0');
  EXPECT_EQ(s.Cells[3][0].Attr, 0x0F);
  EXPECT_EQ(s.Cells[3][1].Ch, U' ');
  EXPECT_EQ(s.Cells[3][1].Attr, 0x17);
  EXPECT_EQ(s.Cells[24][79].Ch, U'!');
  EXPECT_EQ(s.Cells[24][79].Attr, 0x4E);
}

// An 800x600 screen dump, black; Fill paints a cell's pixels, Dot a few.
struct ScreenDump {
  static constexpr int Width = 800, Height = 600;
  std::vector<uint32_t> pixels = std::vector<uint32_t>(Width * Height, 0x000000);
  void Fill(int row, int column, uint32_t rgb) {
    for (int y = 0; y < 16; ++y)
      for (int x = 0; x < 8; ++x) pixels[(row * 16 + y) * Width + column * 8 + x] = rgb;
  }
  void Dot(int row, int column, uint32_t rgb) {
    for (int y = 4; y < 12; ++y) pixels[(row * 16 + y) * Width + column * 8 + 3] = rgb;
  }
  std::string Ppm() const {
    std::string out = "P6\n" + std::to_string(Width) + " " + std::to_string(Height) + "\n255\n";
    for (uint32_t p : pixels) out += {static_cast<char>(p >> 16), static_cast<char>(p >> 8), static_cast<char>(p)};
    return out;
  }
};

TEST(PcScreen, FramebufferCellsTakeTheirTwoColoursAsTheAttribute) {
  ScreenDump dump;
  dump.Dot(0, 0, 0x55FFFF);   // light cyan on black: 0Bh
  dump.Fill(0, 1, 0x0000AA);  // a blank on blue: 1xh
  dump.Fill(0, 2, 0x0000AA);
  dump.Dot(0, 2, 0xFFFF55);  // yellow on blue: 1Eh
  dump.Dot(7, 79, 0x00AA00);
  Screen cells = ParseFramebuffer(dump.Ppm());
  EXPECT_EQ(cells.Cells[0][0].Attr, 0x0B);
  EXPECT_EQ(cells.Cells[0][1].Ch, U' ');
  EXPECT_EQ(cells.Cells[0][2].Attr, 0x1E);
  EXPECT_NE(cells.Cells[7][79].Ch, U' ');
  EXPECT_EQ(cells.Cells[7][79].Attr, 0x02);
  EXPECT_TRUE(CellColoursMatch(cells, 0, "\\11\\K\\23\\ \\30\\Y"));
  struct Case {
    const char* name;
    const char* markup;
  } wrong[] = {
      {"another foreground", "\\10\\K\\23\\ \\30\\Y"},
      {"a blank where a glyph is", "\\11\\ \\23\\ \\30\\Y"},
      {"a glyph where a blank is", "\\11\\K\\23\\x\\30\\Y"},
      {"another background", "\\11\\K\\7\\ \\30\\Y"},
  };
  for (const Case& c : wrong) EXPECT_FALSE(CellColoursMatch(cells, 0, c.markup)) << c.name;
}

TEST(PcScreen, AScreenDumpThatIsNoPpmGivesABlankScreen) {
  for (const char* dump : {"", "P5\n800 600\n255\n", "P6\n800 600\n255\nshort"}) {
    Screen cells = ParseFramebuffer(dump);
    EXPECT_EQ(cells.Text(0), "") << dump;
  }
}

}  // namespace
