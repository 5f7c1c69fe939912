#pragma once
// The command-line mode's options, as kestrow, kestrow-replay and
// kestrow-sim take them: --list, --status DRIVE, --offline on|off DRIVE,
// --json, and --report-lines FORM DOCUMENT with --pc NAME=VALUE, each value
// after a blank or an equals sign.
#include "command_line_mode/request.h"

// Takes argv[i], and the values it needs after it, into the request when it
// is one of these options; returns false for any other argument. A wrong
// value ends the program with the command-line error (exit code 2).
bool TakeCommandLineModeOption(int& i, int argc, char** argv, CommandLineRequest& request);

// After the last argument: --json alone, or --pc without --report-lines
// message, is a wrong command line.
void CheckCommandLineRequest(const CommandLineRequest& request);

// The options' part of a program's --help.
extern const char* const CommandLineModeHelp;
