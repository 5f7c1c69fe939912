/*
 * Sets up the simulated console's input; nothing happens until the program polls or reads it.
 */
#include "support/keys.h"

#include "platform/sim/model/sim_machine.h"

void TypeKeys(std::string_view keys) {
  for (char ch : keys) Machine.Console.Keys.push_back(static_cast<uint8_t>(ch));
}

void TypeBreak() { Machine.Console.Keys.push_back(SimBreakKey); }

// After 3 checks, n = 1 sets 4.
void BreakAtCheck(int n) { Machine.Console.BreakAtTakeCall = Machine.Console.TakeBreakCalls + n; }

void IdleForPolls(int count) { Machine.Console.IdlePolls = count; }
