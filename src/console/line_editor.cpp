// The line editor of the number read: the operator types a line with
// simple editing keys, echoed at the cursor in TextAttr.
#include <cstring>

#include "console/console_state.h"

namespace {

constexpr uint8_t KeyCtrlA = 0x01;      // remove every character
constexpr uint8_t KeyCtrlD = 0x04;      // bring back one character of the line before
constexpr uint8_t KeyCtrlF = 0x06;      // bring back the rest of the line before
constexpr uint8_t KeyBackspace = 0x08;  // remove the last character
constexpr uint8_t KeyEnter = 0x0D;
constexpr uint8_t KeyCtrlS = 0x13;     // remove the last character
constexpr uint8_t KeyEsc = 0x1B;       // remove every character
constexpr uint8_t KeyExtended = 0x00;  // a key without a character: its scan code follows
constexpr uint8_t FirstPrintable = 0x20;

struct Editing {
  uint8_t Length;
};

void Append(Editing& line, uint8_t ch) {
  if (line.Length == TypedLineMaxChars) return;
  ConsoleState.Line[line.Length++] = ch;
  ConsoleEmit(ch);
}

void RemoveLast(Editing& line) {
  if (line.Length == 0) return;
  --line.Length;
  ConsoleEmit(0x08);
  ConsoleEmit(' ');
  ConsoleEmit(0x08);
}

void RecallOne(Editing& line) {
  if (line.Length < ConsoleState.TemplateLength) Append(line, ConsoleState.Template[line.Length]);
}

// Ends the line: its line end into the buffer, the line kept as the one
// typed before.
void Finish(const Editing& line) {
  ConsoleState.Line[line.Length] = 0x0D;
  ConsoleState.Line[line.Length + 1] = 0x0A;
  ConsoleState.LineLength = static_cast<uint8_t>(line.Length + 2);
  ConsoleState.LinePosition = 0;
  std::memcpy(ConsoleState.Template, ConsoleState.Line, line.Length);
  ConsoleState.TemplateLength = line.Length;
  ConsoleEmit(0x0D);
  ConsoleEmit(0x0A);
}

}  // namespace

bool ConsoleEditLine() {
  Editing line{0};
  ConsoleState.LineLength = 0;
  ConsoleState.LinePosition = 0;
  for (;;) {
    uint8_t key;
    bool came = ConsoleNextKey(key);
    // A key without a character (an arrow, a function key) is ignored whole:
    // its scan code must not be taken for a typed character.
    if (came && key == KeyExtended) {
      came = ConsoleNextKey(key);
      if (came) continue;
    }
    if (!came) {
      // The input ended: a line typed so far counts as ended by Enter.
      ConsoleState.InputEnded = true;
      if (line.Length == 0) return false;
      Finish(line);
      return true;
    }
    if (key >= FirstPrintable) {
      Append(line, key);
      continue;
    }
    switch (key) {
      case KeyEnter: Finish(line); return true;
      case KeyBackspace:
      case KeyCtrlS: RemoveLast(line); break;
      case KeyEsc:
      case KeyCtrlA:
        while (line.Length > 0) RemoveLast(line);
        break;
      case KeyCtrlD: RecallOne(line); break;
      case KeyCtrlF:
        while (line.Length < ConsoleState.TemplateLength && line.Length < TypedLineMaxChars) RecallOne(line);
        break;
      default:
        // Other control characters are ignored.
        break;
    }
  }
}
