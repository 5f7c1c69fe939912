#pragma once
// --report-lines FORM DOCUMENT: the report lines (report_lines.h) of a
// document that --json wrote, on standard output. No drive, port or
// terminal is touched; the document is the one file read.
#include <optional>
#include <string>

#include "command_line_mode/report_lines.h"

struct ReportLinesRequest {
  ReportLineForm Form = ReportLineForm::Summary;
  std::string Document;         // a file's name, or "-" for standard input
  PcFields Pc;                  // --pc NAME=VALUE
  unsigned PcGiven = 0;         // a bit for each of Pc's fields that --pc gave
  std::optional<int> ExitCode;  // --exit-code: the run's, for its closing message
};

// A document that cannot be read, or is none of this program's, ends the
// run as a wrong command line does.
constexpr int ExitDocumentRefused = 2;

// Ends the program: 0 with the lines written, ExitDocumentRefused with one
// line on standard error, or ExitOutputFailed when standard output cannot
// be written.
[[noreturn]] void RunReportLinesMode(const ReportLinesRequest& request);
