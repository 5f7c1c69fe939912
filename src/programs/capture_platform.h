#pragma once
// What differs between the live capture and the simulated one, chosen when
// the binary is linked: kestrow-capture reads this PC's drives,
// kestrow-capture-sim those of a machine file's simulated PC.
#include <string>

// Whether --sim is taken.
extern const bool CaptureTakesMachineFile;
// For --help: what the capture touches, and its exit codes.
extern const char* const CaptureWhatIsTouched;
extern const char* const CaptureExitStatus;

// Makes the machine ready before discovery: for the simulated capture the
// machine file at simMachinePath, or the built-in machine when it is null;
// the live capture takes the run lock (run_lock.h), which ends the program
// when another run holds it. False with error filled when that cannot be
// done.
bool CapturePlatformStart(const char* simMachinePath, std::string& error);
