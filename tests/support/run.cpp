/*
 * Turns the simulated PC's exit exception into a plain return value.
 */
#include "support/run.h"

#include "platform/sim/model/sim_machine.h"

int RunToExit(const std::function<void()>& program) {
  try {
    program();
  } catch (const SimProgramExit& exit) {
    return exit.Code;
  }
  return ProgramReturned;
}
