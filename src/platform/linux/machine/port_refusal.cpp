#include "platform/linux/machine/port_refusal.h"

#include <unistd.h>

#include <cstdlib>

void PortAccessRefused(const std::string& line) {
  std::string text = line + "\n";
  ssize_t ignored = write(STDERR_FILENO, text.data(), text.size());
  (void)ignored;
  std::exit(1);
}
