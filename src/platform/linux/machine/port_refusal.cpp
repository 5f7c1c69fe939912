#include "platform/linux/machine/port_refusal.h"

#include <unistd.h>

#include <cstdlib>

#include "platform/linux/console/terminal.h"
#include "platform/process.h"

void PortAccessRefused(const std::string& what) {
  TerminalRestore();
  std::string text = std::string(ProgramName) + ": " + what + "\n";
  ssize_t ignored = write(STDERR_FILENO, text.data(), text.size());
  (void)ignored;
  std::exit(1);
}
