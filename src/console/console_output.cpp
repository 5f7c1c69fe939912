/*
 * Puts text, characters and numbers on the screen byte by byte in TextAttr. The writers ask
 * ConsoleOutputReady once, before their first byte, so a pending error drops the whole item.
 */
#include "console/console.h"
#include "console/console_state.h"
#include "console/text.h"
#include "platform/screen.h"

void ConsoleEmit(uint8_t ch) { ScreenWriteByte(ch, TextAttr); }

bool ConsoleOutputReady() {
  if (ConsoleState.PendingError != 0) return false;
  ConsoleCheckBreak();
  return true;
}

void ConsoleWriteText(const ShortString& text) {
  if (!ConsoleOutputReady()) return;
  for (int i = 0; i < text.Length; ++i) ConsoleEmit(text[i]);
}

void ConsoleWriteChar(uint8_t ch) {
  if (!ConsoleOutputReady()) return;
  ConsoleEmit(ch);
}

void ConsoleWriteInt(int32_t value, int width) {
  if (!ConsoleOutputReady()) return;
  ShortString digits = DecimalText(value);
  // Width 5 with value -42 gives two blanks; a width no larger than the text adds none and cuts
  // nothing.
  for (int pad = width - digits.Length; pad > 0; --pad) ConsoleEmit(' ');
  for (int i = 0; i < digits.Length; ++i) ConsoleEmit(digits[i]);
}

void ConsoleWriteLineEnd() {
  if (!ConsoleOutputReady()) return;
  ConsoleEmit(0x0D);
  ConsoleEmit(0x0A);
}
