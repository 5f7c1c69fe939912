#include "console/console.h"
#include "console/console_state.h"
#include "platform/keyboard.h"

bool ConsoleNextKey(uint8_t& key) {
  ConsoleCheckBreak();
  bool came = KeyboardReadKey(key);
  // Ctrl+Break pressed during the wait ends the program at this read.
  ConsoleCheckBreak();
  return came;
}

bool ConsoleKeyPressed() { return KeyboardKeyWaiting(); }

uint8_t ConsoleReadKey() {
  uint8_t key = 0;
  // No key will ever come once the input has ended: end as Ctrl+Break
  // does rather than wait forever.
  if (!ConsoleNextKey(key)) ConsoleBreakExit();
  return key;
}
