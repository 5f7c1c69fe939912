/*
 * Queries the current action with a null new action first, so an ignored signal returns before
 * anything has changed.
 */
#include "platform/linux/console/signal_handler.h"

#include <signal.h>

void InstallUnlessIgnored(int sig, void (*handler)(int), int flags) {
  struct sigaction old {};
  sigaction(sig, nullptr, &old);
  if (old.sa_handler == SIG_IGN) return;
  struct sigaction sa {};
  sa.sa_handler = handler;
  sa.sa_flags = flags;
  sigemptyset(&sa.sa_mask);
  sigaction(sig, &sa, nullptr);
}
