/*
 * Holds the one shared machine and resets it by assigning a default-constructed one.
 */
#include "platform/sim/core/sim_machine.h"

SimMachine Machine;

void SimReset() { Machine = SimMachine{}; }
