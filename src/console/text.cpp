/*
 * Builds short texts by value: numbers in decimal or hexadecimal, and copies without outer blanks.
 */
#include "console/text.h"

namespace {

constexpr char HexDigits[] = "0123456789ABCDEF";
constexpr uint8_t Blank = 0x20;

}  // namespace

ShortString DecimalText(int32_t v) {
  // The magnitude as unsigned, so that -2147483648 has one too.
  uint32_t magnitude = v < 0 ? 0u - static_cast<uint32_t>(v) : static_cast<uint32_t>(v);
  // Room enough: a 32-bit magnitude has at most ten digits. They come out lowest first and are
  // copied backwards.
  char digits[11];
  int count = 0;
  // The body runs once even for 0, which gives "0".
  do {
    digits[count++] = static_cast<char>('0' + magnitude % 10);
    magnitude /= 10;
  } while (magnitude != 0);

  ShortString text;
  if (v < 0) text += "-";
  while (count > 0) text.Append(&digits[--count], 1);
  return text;
}

ShortString HexWord(uint16_t v) {
  // No NUL ends this array, so the length is passed along; 1F0h gives "01F0".
  const char digits[4] = {
      HexDigits[v >> 12 & 0xF], HexDigits[v >> 8 & 0xF], HexDigits[v >> 4 & 0xF], HexDigits[v & 0xF]};
  return ShortString(digits, 4);
}

ShortString TrimBlanks(const ShortString& text) {
  int first = 0;
  int end = text.Length;
  while (first < end && text[first] == Blank) ++first;
  while (end > first && text[end - 1] == Blank) --end;
  // A text of blanks alone leaves first equal to end, giving an empty result.
  return ShortString(reinterpret_cast<const char*>(text.Chars + first), static_cast<size_t>(end - first));
}
