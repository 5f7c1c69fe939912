/*
 * Takes one document through reading, checking, formatting and writing, and ends the process at
 * whichever stage fails. Failures before the output stage leave through Refuse, so standard output
 * stays empty unless the whole document was accepted.
 */
#include "command_line_mode/report_lines_mode.h"

#include <cerrno>
#include <cstdio>
#include <cstring>

#include "command_line_mode/outcome.h"
#include "command_line_mode/report_document.h"
#include "platform/outside_text.h"
#include "platform/process.h"

namespace {

// A run's document is some kilobytes; a larger input is no such document,
// and is not read without end.
constexpr size_t MaxDocumentBytes = size_t{16} << 20;

[[noreturn]] void Refuse(const std::string& what) {
  std::fprintf(stderr, "%s: %s\n", ProgramName, what.c_str());
  ProcessExit(ExitDocumentRefused);
}

// The whole input, or why not: the system's reason.
bool ReadInput(std::FILE* in, std::string& text, std::string& why) {
  char block[65536];
  size_t got;
  while ((got = std::fread(block, 1, sizeof block, in)) > 0) {
    text.append(block, got);
    // Tested after the append, so text may pass the limit by up to one block; exactly 16 MiB (16
    // << 20 bytes) is still accepted.
    if (text.size() > MaxDocumentBytes) {
      why = "larger than " + std::to_string(MaxDocumentBytes >> 20) + " MiB, which no document of a run is";
      return false;
    }
  }
  // fread returns 0 at the end of input and on an error alike; only ferror tells a cut-off
  // document from a complete one.
  if (std::ferror(in)) {
    why = std::strerror(errno);
    return false;
  }
  return true;
}

}  // namespace

void RunReportLinesMode(const ReportLinesRequest& request) {
  const bool standardInput = request.Document == "-";
  const std::string name = standardInput ? "standard input" : EscapedText(request.Document);
  std::FILE* in = standardInput ? stdin : std::fopen(request.Document.c_str(), "rb");
  std::string text, why;
  if (!in) Refuse(name + ": cannot open the document: " + std::strerror(errno));
  const bool read = ReadInput(in, text, why);
  // why already holds the error's text, so fclose may change errno here.
  if (!standardInput) std::fclose(in);
  if (!read) Refuse(name + ": cannot read the document: " + why);

  RunFacts run;
  if (!ReadRunFacts(text, run, why)) Refuse(name + ": not a document that --json writes: " + why);

  std::string out;
  // Set after the parse, so the request's value stands; when empty, the closing message has no
  // exit field.
  run.ExitCode = request.ExitCode;
  for (const std::string& line : ReportLines(request.Form, request.Pc, run)) out += line + "\n";
  // fwrite may only fill the buffer, so a full disk can first show at fflush. With no lines, 0
  // equals 0 and the run succeeds.
  if (std::fwrite(out.data(), 1, out.size(), stdout) != out.size() || std::fflush(stdout) != 0) {
    std::fprintf(stderr, "%s: cannot write standard output; the report lines are lost\n", ProgramName);
    ProcessExit(ExitOutputFailed);
  }
  ProcessExit(0);
}
