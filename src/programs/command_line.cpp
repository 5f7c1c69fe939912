#include "programs/command_line.h"

#include <cstdio>
#include <cstdlib>

#include "platform/process.h"

void AnswerHelpOrVersion(std::string_view arg, const char* help) {
  if (arg == "--help") {
    std::fputs(help, stdout);
  } else if (arg == "--version") {
    std::puts("kestrow " KESTROW_VERSION);
  } else {
    return;
  }
  std::exit(std::fflush(stdout) == 0 ? 0 : 1);
}

std::string QuotedArgument(std::string_view arg) {
  std::string quoted = "'";
  for (char c : arg) {
    const auto byte = static_cast<unsigned char>(c);
    if (c == '\'' || c == '\\') {
      quoted += '\\';
      quoted += c;
    } else if (byte < 0x20 || byte > 0x7E) {
      char escape[5];
      std::snprintf(escape, sizeof escape, "\\x%02X", byte);
      quoted += escape;
    } else {
      quoted += c;
    }
  }
  return quoted + "'";
}

void CommandLineError(const std::string& what) {
  std::fprintf(stderr, "%s: %s\n", ProgramName, what.c_str());
  std::exit(ExitUsage);
}
