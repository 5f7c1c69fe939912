// The end of the program: the terminal as it was found, then the exit code.
#include "platform/process.h"

#include <unistd.h>

#include <cstdlib>
#include <string>

#include "platform/linux/console/terminal.h"
#include "platform/linux/write_all.h"

void ProcessExit(uint8_t code) {
  TerminalRestore();
  std::exit(code);
}

void ProcessRefuse(const char* what) {
  TerminalRestore();
  const std::string text = std::string(ProgramName) + ": " + what + "\n";
  WriteAll(STDERR_FILENO, text.data(), text.size());
  std::exit(1);
}
