// The number read: one token of the typed line, converted; a Turbo-style
// text input where the line is read once and consumed token by token.
#include "console/console.h"
#include "console/console_state.h"
#include "console/number.h"

namespace {

constexpr uint8_t LastSeparator = 0x20;  // this and every code below it ends a token
constexpr int TokenMaxChars = 32;

// Skips separators, typing new lines as needed. False when the input ended
// first.
bool SkipToToken() {
  for (;;) {
    if (ConsoleState.LinePosition == ConsoleState.LineLength) {
      if (ConsoleState.InputEnded || !ConsoleEditLine()) return false;
      continue;
    }
    if (ConsoleState.Line[ConsoleState.LinePosition] > LastSeparator) return true;
    ++ConsoleState.LinePosition;
  }
}

}  // namespace

void ConsoleReadNumber(int32_t& value) {
  if (ConsoleState.PendingError != 0) return;
  value = 0;
  if (!SkipToToken()) return;

  ShortString token;
  while (token.Length < TokenMaxChars && ConsoleState.LinePosition < ConsoleState.LineLength &&
         ConsoleState.Line[ConsoleState.LinePosition] > LastSeparator) {
    token += ShortString::Of(ConsoleState.Line[ConsoleState.LinePosition++]);
  }
  int32_t number;
  if (TextToNumber(token, number)) {
    value = number;
  } else {
    ConsoleState.PendingError = InvalidNumericFormat;
  }
}

void ConsoleDiscardLine() {
  if (ConsoleState.PendingError != 0) return;
  while (ConsoleState.LinePosition < ConsoleState.LineLength) {
    if (ConsoleState.Line[ConsoleState.LinePosition++] == 0x0A) break;
  }
}
