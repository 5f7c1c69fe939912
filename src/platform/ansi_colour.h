#pragma once
// A PC text attribute's colours as a terminal's ANSI colour numbers.
#include <cstdint>

// PC colour number (red, green, blue bits as 4, 2, 1) to ANSI colour number
// (1, 2, 4).
constexpr int AnsiColour[8] = {0, 4, 2, 6, 1, 5, 3, 7};

// The SGR foreground number of the attribute's low four bits: 30-37, or
// 90-97 for the bright ones.
constexpr int AnsiForeground(uint8_t attribute) {
  const int foreground = attribute & 0x0F;
  return foreground < 8 ? 30 + AnsiColour[foreground] : 90 + AnsiColour[foreground - 8];
}
