/*
 * Polls for Ctrl+Break and ends the program through one shared exit.
 */
#include "console/console_state.h"
#include "platform/keyboard.h"
#include "platform/process.h"

namespace {

constexpr uint8_t BreakExitCode = 255;

}  // namespace

void ConsoleBreakExit() {
  KeyboardFlush();
  // ConsoleEmit skips the output check, so ^C appears even while an I/O error is pending.
  ConsoleEmit('^');
  ConsoleEmit('C');
  ConsoleEmit(0x0D);
  ConsoleEmit(0x0A);
  ProcessExit(BreakExitCode);
}

void ConsoleCheckBreak() {
  if (KeyboardTakeBreak()) ConsoleBreakExit();
}
