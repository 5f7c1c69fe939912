#pragma once
// The program as a process: its end and its name.
#include <cstdint>

// Ends the program; the exit code goes back to the system.
[[noreturn]] void ProcessExit(uint8_t code);

// The name of the running program ("kestrow-capture"), which starts every
// line it writes outside the dialogue, a port refusal among them. Each
// program defines it.
extern const char* const ProgramName;

// Ends the program when the system refuses it a device (no permission for
// its ports or its disks): the line "PROGRAM: what" on standard error, the
// terminal put back as it was, exit code 1.
[[noreturn]] void ProcessRefuse(const char* what);
