#pragma once
// The terminal console installs its handlers for the fatal signals at its
// first use, in front of the fuzzer's own, which report the input that
// crashed. Installs them now, then puts the fuzzer's back.
#include <signal.h>

#include <iterator>

#include "platform/linux/console/terminal.h"
#include "platform/linux/console/terminal_state.h"

inline void KeepFuzzerSignalHandlers() {
  const int signals[] = {
      SIGINT, SIGTERM, SIGHUP, SIGQUIT, SIGPIPE, SIGABRT, SIGSEGV, SIGBUS, SIGFPE, SIGILL, SIGTSTP, SIGCONT};
  struct sigaction saved[std::size(signals)];
  for (size_t i = 0; i < std::size(signals); ++i) sigaction(signals[i], nullptr, &saved[i]);
  TerminalAttach(-1, -1);
  TerminalStart();
  for (size_t i = 0; i < std::size(signals); ++i) sigaction(signals[i], &saved[i], nullptr);
}
