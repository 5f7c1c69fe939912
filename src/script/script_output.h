#pragma once
// The command-line mode's report on standard output: plain lines for people,
// or one JSON document for programs.
#include <string>

#include "script/script_request.h"
#include "script/script_run.h"

// One line per drive; in colour when `colour` (standard output is a
// terminal).
std::string PlainReport(const ScriptRequest& request, const ScriptReport& report, bool colour);

// The document: json_format_version, the command, and a drives array whose
// objects carry smartctl's field names where a field means the same.
std::string JsonReport(const ScriptRequest& request, const ScriptReport& report);

// A drive's address as the list shows it ("01F0h/0"), or its kernel
// device as smartctl names it ("/dev/sda").
std::string DriveName(const DriveReport& drive);
