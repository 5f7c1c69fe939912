// The end of the program on the simulated PC unwinds to the test harness.
#include "platform/process.h"

#include <cstdio>

#include "platform/sim/model/sim_machine.h"

void ProcessExit(uint8_t code) { throw SimProgramExit{code}; }

void ProcessRefuse(const char* what) {
  std::fprintf(stderr, "%s: %s\n", ProgramName, what);
  std::fflush(stderr);
  throw SimProgramExit{1};
}
