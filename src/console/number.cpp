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

// The hexadecimal digits from p to the end: up to 32 bits, taken as a
// two's-complement pattern. False at any other byte or a 33rd bit.
bool HexMagnitude(const ShortString& text, int p, uint32_t& magnitude, int& digits) {
  for (; p < text.Length; ++p, ++digits) {
    int digit = HexDigit(text[p]);
    if (digit < 0) return false;
    if (magnitude > 0x0FFFFFFFu) return false;
    magnitude = magnitude << 4 | static_cast<uint32_t>(digit);
  }
  return true;
}

// The decimal digits from p to the end, up to limit. False at any other
// byte or above limit.
bool DecimalMagnitude(const ShortString& text, int p, uint32_t limit, uint32_t& magnitude, int& digits) {
  for (; p < text.Length; ++p, ++digits) {
    uint8_t ch = text[p];
    if (ch < '0' || ch > '9') return false;
    uint32_t digit = ch - '0';
    if (magnitude > (limit - digit) / 10) return false;
    magnitude = magnitude * 10 + digit;
  }
  return true;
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
  const bool read =
      p < length && text[p] == '$'
          ? HexMagnitude(text, p + 1, magnitude, digits)
          : DecimalMagnitude(text, p, negative ? DecimalLimitNegative : DecimalLimitPositive, magnitude, digits);
  if (!read || digits == 0) return false;

  value = static_cast<int32_t>(negative ? 0u - magnitude : magnitude);
  return true;
}
