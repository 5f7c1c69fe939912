/*
 * Turns a terminal's device number into the path of its screen device, and reads one attribute
 * byte out of such a device. Both functions report failure as false, and their results count only
 * after true.
 */
#include "platform/linux/console/virtual_console.h"

#include <fcntl.h>
#include <sys/sysmacros.h>
#include <unistd.h>

#include <cstdio>

namespace {

// Character major 4: minors 1-63 are the virtual consoles tty1-tty63, 0 is
// tty0 (the one in front), 64 and up the serial ports ttyS0 and on.
constexpr unsigned TtyMajor = 4;
constexpr unsigned LastVirtualConsole = 63;

struct ScreenDeviceHeader {
  uint8_t Rows;
  uint8_t Columns;
  uint8_t CursorColumn;
  uint8_t CursorRow;
};
constexpr off_t CellBytes = 2;  // character, then attribute

}  // namespace

bool VirtualConsoleScreenDevice(dev_t device, char* path, size_t size) {
  if (major(device) != TtyMajor || minor(device) > LastVirtualConsole) return false;
  int n = minor(device) == 0 ? std::snprintf(path, size, "/dev/vcsa")
                             : std::snprintf(path, size, "/dev/vcsa%u", minor(device));
  // snprintf returns the length it needed, so a path cut short by a small buffer is refused.
  return n > 0 && static_cast<size_t>(n) < size;
}

bool ScreenDeviceAttributeUnderCursor(const char* path, uint8_t& attribute) {
  int fd = open(path, O_RDONLY | O_CLOEXEC);
  if (fd < 0) return false;
  ScreenDeviceHeader header{};
  bool found = pread(fd, &header, sizeof header, 0) == static_cast<ssize_t>(sizeof header) &&
               header.CursorColumn < header.Columns && header.CursorRow < header.Rows;
  if (found) {
    off_t cell = static_cast<off_t>(header.CursorRow) * header.Columns + header.CursorColumn;
    // Skips the header and the cell's character byte: row 2, column 5 of 80 columns is cell 165,
    // so the attribute lies at 4 + 330 + 1 = 335.
    off_t at = static_cast<off_t>(sizeof header) + cell * CellBytes + 1;
    found = pread(fd, &attribute, 1, at) == 1;
  }
  close(fd);
  return found;
}
