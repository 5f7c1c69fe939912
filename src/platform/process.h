#pragma once
// The end of the program.
#include <cstdint>

// Ends the program; the exit code goes back to the system.
[[noreturn]] void ProcessExit(uint8_t code);
