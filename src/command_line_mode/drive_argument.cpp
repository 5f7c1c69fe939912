/*
 * Finds which form a drive text has by trying one parser after another. Each parser writes to
 * drive only once its whole text has passed, so a failed try leaves the defaults for the next.
 * Only ParseAddress explains a failure of its own, for a text shaped like an address with a wrong
 * part; the general message is used when why is still empty.
 */
#include "command_line_mode/drive_argument.h"

namespace {

constexpr int LargestNumber = 100;  // past the list's two-column numbers

bool IsDigit(char c) { return c >= '0' && c <= '9'; }
bool IsLower(char c) { return c >= 'a' && c <= 'z'; }

int HexValue(char c) {
  if (IsDigit(c)) return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

bool ParseNumber(std::string_view text, DriveArgument& drive) {
  if (text.empty()) return false;
  int value = 0;
  for (char c : text) {
    if (!IsDigit(c)) return false;
    value = value * 10 + (c - '0');
    // Holding the value at 100 after each digit keeps int from overflowing on long input: "1234"
    // goes 1, 12, 123 held to 100, then 1004 held to 100.
    if (value > LargestNumber) value = LargestNumber;
  }
  drive.Form = DriveArgument::Kind::Number;
  drive.Number = value;
  return true;
}

// One to four hexadecimal digits, "h", "/", the unit.
bool ParseAddress(std::string_view text, DriveArgument& drive, std::string& why) {
  const size_t h = text.find_first_of("hH");
  if (h == std::string_view::npos || h == 0 || h + 1 >= text.size() || text[h + 1] != '/') return false;
  uint32_t base = 0;
  for (size_t i = 0; i < h; ++i) {
    const int digit = HexValue(text[i]);
    if (digit < 0) return false;
    base = base * 16 + static_cast<uint32_t>(digit);
  }
  // Tested after the digit loop, so that only a text with true hexadecimal digits gets this
  // message. A longer base may have wrapped in 32 bits by then, but it is refused here before it
  // is stored.
  if (h > 4) {
    why = "has more than four hexadecimal digits in its base port";
    return false;
  }
  const std::string_view unit = text.substr(h + 2);
  if (unit != "0" && unit != "1") {
    why = "has a unit other than 0 (master) or 1 (slave) after the slash";
    return false;
  }
  drive.Form = DriveArgument::Kind::Address;
  drive.BasePort = static_cast<uint16_t>(base);
  drive.Unit = static_cast<uint8_t>(unit[0] - '0');
  return true;
}

// sd and one or more lower-case letters, as the kernel names its disks.
bool ParseKernelName(std::string_view text, DriveArgument& drive) {
  constexpr std::string_view Dev = "/dev/";
  if (text.substr(0, Dev.size()) == Dev) text.remove_prefix(Dev.size());
  if (text.size() < 3 || text.substr(0, 2) != "sd") return false;
  for (char c : text.substr(2))
    if (!IsLower(c)) return false;
  drive.Form = DriveArgument::Kind::KernelName;
  drive.Name = std::string(text);
  return true;
}

}  // namespace

bool ParseDriveArgument(std::string_view text, DriveArgument& drive, std::string& why) {
  drive = DriveArgument{};
  why.clear();
  // The reset above has already set Form to Kind::All, so nothing is left to store.
  if (text == "all") return true;
  if (ParseNumber(text, drive) || ParseKernelName(text, drive)) return true;
  if (ParseAddress(text, drive, why)) return true;
  if (why.empty())
    why = "is not a drive; give the number the list shows, an address such as 01F0h/0, a device such as sda, or all";
  return false;
}
