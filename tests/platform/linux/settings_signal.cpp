/*
 * Passes tcsetattr calls on to the real one and raises the armed signal after the chosen one.
 */
#include "settings_signal.h"

#include <signal.h>
#include <termios.h>

namespace {
int ArmedCall = 0;
int ArmedSignal = 0;
int Calls = 0;
}  // namespace

void RaiseAfterSettingsChange(int call, int sig) {
  ArmedCall = call;
  ArmedSignal = sig;
}

extern "C" int __real_tcsetattr(int fd, int action, const termios* t);

extern "C" int __wrap_tcsetattr(int fd, int action, const termios* t) {
  const int result = __real_tcsetattr(fd, action, t);
  // Counting starts at 1, so ArmedCall 0 matches none.
  if (++Calls == ArmedCall) raise(ArmedSignal);
  return result;
}
