#include "console/markup.h"

#include <cstdint>

#include "console/console.h"
#include "console/number.h"

namespace {

constexpr uint8_t BackslashChar = 0x5C;

// The characters of text from first up to, not including, end.
ShortString Run(const ShortString& text, int first, int end) {
  return ShortString(reinterpret_cast<const char*>(text.Chars + first), static_cast<size_t>(end - first));
}

// Index of the next backslash at or after from, or the text's length.
int NextBackslash(const ShortString& text, int from) {
  while (from < text.Length && text[from] != BackslashChar) ++from;
  return from;
}

}  // namespace

void WriteMarkup(const ShortString& text) {
  const uint8_t callerAttr = TextAttr;
  const int length = text.Length;
  int p = 0;
  while (p < length) {
    int plainEnd = NextBackslash(text, p);
    if (plainEnd > p) ConsoleWriteText(Run(text, p, plainEnd));
    if (plainEnd == length) break;

    int codeStart = plainEnd + 1;
    int codeEnd = NextBackslash(text, codeStart);
    // A code run without a closing backslash, or closed by the text's last
    // character, has no effect.
    if (codeEnd >= length - 1) break;

    // An empty colour code writes one backslash.
    if (codeEnd == codeStart) {
      ConsoleWriteChar(BackslashChar);
    } else {
      int32_t value;
      if (TextToNumber(Run(text, codeStart, codeEnd), value)) TextAttr = static_cast<uint8_t>(value);
    }
    p = codeEnd + 1;
  }
  TextAttr = callerAttr;
}

void WritePlainText(const ShortString& text, uint8_t attr) {
  const uint8_t callerAttr = TextAttr;
  TextAttr = attr;
  ConsoleWriteText(text);
  TextAttr = callerAttr;
}

void WriteMarkupLine(const ShortString& text) {
  WriteMarkup(text);
  ConsoleWriteLineEnd();
}
