#pragma once
// Port numbers as the program's messages write them: "01F0h-01F7h".
#include <cstdint>
#include <cstdio>
#include <string>

inline std::string PortRangeText(uint32_t first, uint32_t last) {
  char text[32];
  std::snprintf(text, sizeof text, "%04Xh-%04Xh", static_cast<unsigned>(first), static_cast<unsigned>(last));
  return text;
}
