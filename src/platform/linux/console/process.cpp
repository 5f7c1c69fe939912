// The end of the program: the terminal as it was found, then the exit code.
#include "platform/process.h"

#include <cstdlib>

#include "platform/linux/console/terminal.h"

void ProcessExit(uint8_t code) {
  TerminalRestore();
  std::exit(code);
}
