// The start-up attribute on a Linux virtual console: the cell under the
// cursor as the console's screen device holds it, here a file laid out like
// one; on every other terminal grey on black.
#include "platform/linux/console/virtual_console.h"

#include <sys/sysmacros.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <cstdint>
#include <fstream>
#include <string>
#include <vector>

#include "capture.h"
#include "platform/screen.h"

namespace {

// A screen device of rows x columns blank cells in 07h with the cursor at
// (column, row), the cell there in attribute `under`; cut to `keep` bytes
// when given.
std::string FakeScreenDevice(int rows, int columns, int column, int row, uint8_t under, size_t keep = SIZE_MAX) {
  std::vector<char> bytes = {
      static_cast<char>(rows), static_cast<char>(columns), static_cast<char>(column), static_cast<char>(row)};
  for (int cell = 0; cell < rows * columns; ++cell) {
    bytes.push_back(' ');
    bytes.push_back(cell == row * columns + column ? static_cast<char>(under) : 0x07);
  }
  if (keep < bytes.size()) bytes.resize(keep);
  char path[] = "/tmp/kestrow-vcsa.XXXXXX";
  int fd = mkstemp(path);
  if (fd < 0) return "";
  close(fd);
  std::ofstream(path, std::ios::binary).write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
  return path;
}

TEST(VirtualConsole, ScreenDeviceOfEachVirtualConsoleAndNoneForOtherTerminals) {
  struct Case {
    unsigned major, Minor;
    const char* Device;  // nullptr: no virtual console
  };
  const Case cases[] = {
      {4, 1, "/dev/vcsa1"},
      {4, 63, "/dev/vcsa63"},
      {4, 0, "/dev/vcsa"},  // tty1, tty63, tty0
      {4, 64, nullptr},     // ttyS0
      {136, 3, nullptr},    // a pseudo-terminal
      {5, 1, nullptr},      // /dev/console
      {1, 3, nullptr},      // /dev/null
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.major << ":" << c.Minor);
    char path[32] = "";
    bool found = VirtualConsoleScreenDevice(makedev(c.major, c.Minor), path, sizeof path);
    EXPECT_EQ(found, c.Device != nullptr);
    if (c.Device) {
      EXPECT_STREQ(path, c.Device);
    }
  }
}

TEST(VirtualConsole, AttributeIsTheCellUnderTheCursor) {
  struct Case {
    const char* Name;
    int rows, columns, column, Row;
  };
  const Case cases[] = {
      {"text screen, cursor inside", 25, 80, 5, 2},
      {"first cell", 25, 80, 0, 0},
      {"last cell", 25, 80, 79, 24},
      {"framebuffer console", 37, 100, 99, 36},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.Name);
    std::string device = FakeScreenDevice(c.rows, c.columns, c.column, c.Row, 0x1E);
    uint8_t attribute = 0;
    EXPECT_TRUE(ScreenDeviceAttributeUnderCursor(device.c_str(), attribute));
    EXPECT_EQ(attribute, 0x1E);
    unlink(device.c_str());
  }
}

TEST(VirtualConsole, UnreadableScreenDeviceGivesNoAttribute) {
  struct Case {
    const char* Name;
    std::string Device;
  };
  const Case cases[] = {
      {"missing", "/nonexistent/vcsa1"},
      {"empty", FakeScreenDevice(25, 80, 0, 0, 0x1E, 0)},
      {"header alone", FakeScreenDevice(25, 80, 0, 0, 0x1E, 4)},
      {"cut before the cursor's cell", FakeScreenDevice(25, 80, 79, 24, 0x1E, 4 + 2 * 80 * 25 - 1)},
      {"cursor right of the screen", FakeScreenDevice(25, 80, 80, 0, 0x1E)},
      {"cursor below the screen", FakeScreenDevice(25, 80, 0, 25, 0x1E)},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.Name);
    uint8_t attribute = 0x5A;
    EXPECT_FALSE(ScreenDeviceAttributeUnderCursor(c.Device.c_str(), attribute));
    if (c.Device.rfind("/tmp/", 0) == 0) unlink(c.Device.c_str());
  }
}

TEST(VirtualConsole, AnyOtherTerminalStartsInGreyOnBlack) {
  for (ScreenCapture::Kind kind : {ScreenCapture::Terminal, ScreenCapture::Plain}) {
    ScreenCapture screen(kind);
    EXPECT_EQ(ScreenAttributeUnderCursor(), 0x07);
  }
}

}  // namespace
