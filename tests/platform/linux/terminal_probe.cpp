// Runs the terminal backend the way the console does and ends as asked:
//   exit    shows "ready", ends with exit code 0
//   return  shows "ready", returns from main
//   fatal   shows "ready", writes an error line to stderr, exit code 100
//   abort   shows "ready", aborts
//   keys    shows "ready", then "[xx]" for every key read; 'q' ends with 0,
//           Ctrl+Break or the end of input with "^C" and 255
//   keys N SIG  as keys, and the signal numbered SIG raised right after the
//           N-th change of the terminal's settings (see settings_signal.h)
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "platform/keyboard.h"
#include "platform/linux/console/terminal.h"
#include "platform/process.h"
#include "platform/screen.h"
#include "settings_signal.h"

namespace {

void Show(const char* text, uint8_t attribute) {
  for (const char* p = text; *p; ++p) ScreenWriteByte(static_cast<uint8_t>(*p), attribute);
}

[[noreturn]] void Break() {
  KeyboardFlush();
  Show("^C\r\n", 0x07);
  ProcessExit(255);
}

[[noreturn]] void EchoKeys() {
  for (;;) {
    if (KeyboardTakeBreak()) Break();
    if (!KeyboardKeyWaiting()) continue;
    if (KeyboardTakeBreak()) Break();
    uint8_t key;
    if (!KeyboardReadKey(key)) {
      Show("<end>", 0x07);
      Break();
    }
    char text[8];
    std::snprintf(text, sizeof text, "[%02X]", key);
    Show(text, 0x07);
    if (key == 'q') ProcessExit(0);
  }
}

}  // namespace

int main(int argc, char** argv) {
  const char* mode = argc > 1 ? argv[1] : "exit";
  if (argc > 3) RaiseAfterSettingsChange(std::atoi(argv[2]), std::atoi(argv[3]));
  Show("ready", 0x0B);
  Show("\r\n", 0x07);
  if (std::strcmp(mode, "return") == 0) return 0;
  if (std::strcmp(mode, "fatal") == 0) {
    TerminalRestore();
    std::fprintf(stderr, "Runtime error 100 at probe.\n");
    ProcessExit(100);
  }
  if (std::strcmp(mode, "abort") == 0) std::abort();
  if (std::strcmp(mode, "keys") == 0) EchoKeys();
  ProcessExit(0);
}
