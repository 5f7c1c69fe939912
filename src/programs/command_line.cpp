/*
 * Both functions end the process themselves, so callers carry no result back.
 */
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
  // The flush brings out a failed write, which then gives exit code 1.
  std::exit(std::fflush(stdout) == 0 ? 0 : 1);
}

void CommandLineError(const std::string& what) {
  std::fprintf(stderr, "%s: %s\n", ProgramName, what.c_str());
  std::exit(ExitUsage);
}
