#pragma once
// The program as a process: its end and its name.
#include <cstdint>

// Ends the program; the exit code goes back to the system.
[[noreturn]] void ProcessExit(uint8_t code);

// The name of the running program ("kestrow-capture"), which starts every
// line it writes outside the dialogue, a port refusal among them. Each
// program defines it.
extern const char* const ProgramName;
