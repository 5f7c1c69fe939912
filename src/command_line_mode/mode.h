#pragma once
// The command-line mode from start to end: the work, the report on standard
// output, the exit code. No screen, no key, no spinner.
#include "command_line_mode/request.h"

// Ends the program with the exit code of the outcomes (see outcome.h), 1
// under a multitasking host (nothing touched), or ExitOutputFailed when
// standard output cannot be written; with --report-lines, as
// RunReportLinesMode ends it.
[[noreturn]] void RunCommandLineMode(const CommandLineRequest& request, bool colour);
