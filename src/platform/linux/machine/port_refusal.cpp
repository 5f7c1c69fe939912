#include "platform/linux/machine/port_refusal.h"

#include <unistd.h>

#include <cstdlib>

#include "platform/linux/console/terminal.h"

void PortAccessRefused(const std::string& line) {
  TerminalRestore();
  std::string text = line + "\n";
  ssize_t ignored = write(STDERR_FILENO, text.data(), text.size());
  (void)ignored;
  std::exit(1);
}
