#pragma once
// A whole run of the program on a simulated PC built from a machine file's
// text: keys typed, KestrowRun to its end, and what the user sees after
// it. Every run is held to the rules of port access (support/port_rules.h):
// an access the program must never make fails the test that ran it.
#include <string>
#include <string_view>
#include <vector>

struct MachineRun {
  int ExitCode;
  std::vector<std::string> Screen;  // ScreenUsedRows()
  std::string Err;                  // what the program wrote to standard error
};

// A fresh simulated PC built from a machine file's text; files it names
// are read from folder. A text the loader refuses fails the test.
void BuildMachine(const std::string& text, const std::string& folder = "");

// Types keys behind any already queued and runs KestrowRun on the machine
// as it stands, to its end.
MachineRun RunProgram(std::string_view keys);

// BuildMachine(text), then RunProgram(keys).
MachineRun RunMachine(const std::string& text, std::string_view keys);
