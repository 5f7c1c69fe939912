/*
 * Carries one command-line request through to the end of the process: the work first, then the
 * notes, then the report and the exit code. Notes and errors go to standard error, so that
 * standard output holds nothing but the report.
 */
#include "command_line_mode/mode.h"

#include <cstdio>
#include <string>

#include "command_line_mode/output.h"
#include "command_line_mode/report_lines_mode.h"
#include "command_line_mode/work.h"
#include "platform/process.h"

namespace {

constexpr int ExitMultitasker = 1;  // as a refused port access: nothing touched

}  // namespace

void RunCommandLineMode(const CommandLineRequest& request, bool colour) {
  if (request.Command == CommandLineAction::ReportLines) RunReportLinesMode(request.Lines);
  const CommandLineReport report = RunCommandLineRequest(request);
  // Tested before any report is made, so standard output stays empty in this case, even when JSON
  // was asked for.
  if (report.MultitaskerPresent) {
    std::fprintf(stderr, "%s: Multi-task environment present !: no drive port is touched under it\n", ProgramName);
    ProcessExit(ExitMultitasker);
  }
  // For `all`: standard output stays one document, the drives array empty.
  if (report.NoDriveFound) std::fprintf(stderr, "%s: No drive found\n", ProgramName);
  for (const std::string& note : report.UsbDiskNotes) std::fprintf(stderr, "%s: %s\n", ProgramName, note.c_str());
  if (report.LeftOut != 0)
    std::fprintf(stderr,
                 "%s: %d more %s left out (the list holds 99): reach one with --status sdX\n",
                 ProgramName,
                 report.LeftOut,
                 report.LeftOut == 1 ? "drive" : "drives");
  const std::string text = request.Json ? JsonReport(request, report) : PlainReport(request, report, colour);
  // fwrite may only fill the stream's buffer, so a full disk can show up as late as fflush; both
  // must succeed before the outcomes decide the exit code.
  if (std::fwrite(text.data(), 1, text.size(), stdout) != text.size() || std::fflush(stdout) != 0) {
    std::fprintf(stderr, "%s: cannot write standard output; the drives were worked on all the same\n", ProgramName);
    ProcessExit(ExitOutputFailed);
  }
  ProcessExit(static_cast<uint8_t>(CommandLineExitCode(report)));
}
