/*
 * Defines the program-wide machine and resets it by assigning a default-constructed one.
 */
#include "platform/sim/model/sim_machine.h"

SimMachine Machine;

void SimReset() { Machine = SimMachine{}; }
