#pragma once
// The calls the program made of the simulated files service, as text.
#include <string>

#include "platform/sim/files/sim_files.h"

// "Open QUINDAX.IDE -> 0", "Seek 5 820546 -> 0", ...: the calls one per line,
// for failure messages.
std::string SimFileCallsText(const SimFiles& files);
