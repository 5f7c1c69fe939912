#pragma once
// Bytes as a test compares them: "85 08 0E 00", upper-case, one blank
// between bytes.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <string>

inline std::string HexBytes(const uint8_t* bytes, size_t count) {
  std::string text;
  char two[4];
  for (size_t i = 0; i < count; ++i) {
    std::snprintf(two, sizeof two, i ? " %02X" : "%02X", bytes[i]);
    text += two;
  }
  return text;
}
