#pragma once
// The command-line mode's report on standard output: plain lines for people,
// or one JSON document for programs.
#include <string>

#include "command_line_mode/request.h"
#include "command_line_mode/work.h"

// One line per drive; in colour when `colour` (standard output is a
// terminal).
std::string PlainReport(const CommandLineRequest& request, const CommandLineReport& report, bool colour);

// The document: json_format_version, the command, and a drives array whose
// objects carry smartctl's field names where a field means the same.
std::string JsonReport(const CommandLineRequest& request, const CommandLineReport& report);

// A drive's address as the list shows it ("01F0h/0"), or its kernel
// device as smartctl names it ("/dev/sda").
std::string DriveName(const DriveReport& drive);
