#include "platform/linux/machine/port_refusal.h"

#include <unistd.h>

#include <cstdlib>

#include "platform/linux/console/terminal.h"
#include "platform/linux/write_all.h"
#include "platform/process.h"

void PortAccessRefused(const std::string& what) {
  TerminalRestore();
  std::string text = std::string(ProgramName) + ": " + what + "\n";
  WriteAll(STDERR_FILENO, text.data(), text.size());
  std::exit(1);
}
