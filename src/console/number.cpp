#include "console/number.h"

namespace {

constexpr uint8_t Blank = 0x20;
constexpr uint32_t DecimalLimitPositive = 2147483647u;
constexpr uint32_t DecimalLimitNegative = 2147483648u;

// The value of a hexadecimal digit, or -1.
int HexDigit(uint8_t ch) {
  if (ch >= '0' && ch <= '9') return ch - '0';
  if (ch >= 'A' && ch <= 'F') return ch - 'A' + 10;
  if (ch >= 'a' && ch <= 'f') return ch - 'a' + 10;
  return -1;
}

}  // namespace

bool TextToNumber(const ShortString& text, int32_t& value) {
  int p = 0;
  int length = text.Length;
  while (p < length && text[p] == Blank) ++p;

  bool negative = false;
  if (p < length && (text[p] == '+' || text[p] == '-')) {
    negative = text[p] == '-';
    ++p;
  }

  uint32_t magnitude = 0;
  int digits = 0;
  if (p < length && text[p] == '$') {
    // Up to 32 bits, taken as a two's-complement pattern.
    for (++p; p < length; ++p, ++digits) {
      int digit = HexDigit(text[p]);
      if (digit < 0) return false;
      if (magnitude > 0x0FFFFFFFu) return false;
      magnitude = magnitude << 4 | static_cast<uint32_t>(digit);
    }
  } else {
    uint32_t limit = negative ? DecimalLimitNegative : DecimalLimitPositive;
    for (; p < length; ++p, ++digits) {
      uint8_t ch = text[p];
      if (ch < '0' || ch > '9') return false;
      uint32_t digit = ch - '0';
      if (magnitude > (limit - digit) / 10) return false;
      magnitude = magnitude * 10 + digit;
    }
  }
  if (digits == 0) return false;

  value = static_cast<int32_t>(negative ? 0u - magnitude : magnitude);
  return true;
}
