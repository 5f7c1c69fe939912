// The room suite (ctest ImageRoom; as root, else skipped): the process
// takes a network namespace and a mount namespace of its own before
// anything else, so that the rooms' bridges, taps and hosts are its own and
// go with it. A signal that ends it kills the daemons first; QEMU and the
// daemons die with it in any case (PR_SET_PDEATHSIG).
#include <gtest/gtest.h>

#include <unistd.h>

#include <csignal>
#include <cstdio>

#include "room_network.h"

namespace {

void EndOnSignal(int signal) {
  RoomNetwork::KillStarted();
  std::signal(signal, SIG_DFL);
  std::raise(signal);
}

}  // namespace

// ctest's word for a suite that could not run here (SKIP_RETURN_CODE).
constexpr int Skipped = 77;

int main(int argc, char** argv) {
  ::testing::InitGoogleTest(&argc, argv);
  std::string error;
  if (geteuid() != 0) {
    std::fprintf(stderr, "the room suite: skipped, it needs root for its network namespaces, bridges and taps\n");
    return Skipped;
  }
  if (!RoomNetwork::EnterOwnNamespaces(error)) {
    std::fprintf(stderr, "the room suite: %s\n", error.c_str());
    return 1;
  }
  for (int s : {SIGINT, SIGTERM, SIGHUP}) std::signal(s, EndOnSignal);
  return RUN_ALL_TESTS();
}
