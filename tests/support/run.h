#pragma once
// Runs the program, or any piece of it, in-process on the simulated PC.
#include <functional>

// What RunToExit answers when the program returned instead of ending.
constexpr int ProgramReturned = -1;

// Calls program and returns the exit code it ended with through ProcessExit
// (0-255), or ProgramReturned when it returned by itself. Resets nothing:
// the test calls SimReset() and sets up the machine first. Any other
// exception passes through to the test.
int RunToExit(const std::function<void()>& program);
