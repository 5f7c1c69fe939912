// kestrow-room: the results of a room of PCs at a glance, from the
// collector's files of Kestrow's boot image and, where given, the DHCP
// server's lease file: one line a PC on standard output, and with --html
// the same as one static page. It reads the files it is given and writes
// the page, nothing else.
#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <optional>
#include <string>
#include <system_error>
#include <vector>

#include "platform/outside_text.h"
#include "platform/process.h"
#include "programs/command_line.h"
#include "room/leases.h"
#include "room/room_html.h"
#include "room/room_report.h"
#include "room/room_text.h"

namespace {

namespace fs = std::filesystem;

// A file could not be read, or the page or standard output not written.
constexpr int ExitFileFailed = 4;
// The files of a folder that are read: the manual's rsyslog lines name
// them MAC.log; rotated ones (.log.1, .log.2.gz) are left.
constexpr std::string_view LogSuffix = ".log";

constexpr const char* Help =
    "usage: kestrow-room [--leases FILE]... [--html PAGE] LOG...\n"
    "\n"
    "Reads the collector's files of a room of PCs that Kestrow's boot image ran\n"
    "on (one file a PC, as the rsyslog lines of doc/room-of-pcs.md write them,\n"
    "in rsyslog's traditional or its default file format) and prints one line a\n"
    "PC: its addresses, each drive's outcome in its last run and the messages\n"
    "that did not arrive; then the drives counted by outcome, and the PCs that\n"
    "took an address but sent nothing. It reads the files named and writes the\n"
    "page, nothing else.\n"
    "\n"
    "  LOG            a collector's file, or a folder: its files ending in .log\n"
    "  --leases FILE  dnsmasq's lease file: every PC in it booted (DHCP+TFTP\n"
    "                 mode); without one, a PC is known by its messages alone\n"
    "  --html PAGE    the same report as one HTML page, written to PAGE\n"
    "  --help         this text\n"
    "  --version      the version\n"
    "\n"
    "Exit status: 0 every PC known reported whole and every drive was switched\n"
    "or read; 1 a PC that booted sent nothing, a message did not arrive, a line\n"
    "could not be read, or no PC sent anything; 3 nothing is missing, but a\n"
    "drive was not switched or read, or a run ended with an exit code other\n"
    "than 0; 2 a wrong command line; 4 a file could not be read, or the page\n"
    "or the report not written.\n";

struct Options {
  std::vector<std::string> Logs, Leases;
  std::string Page;  // empty: no page
};

Options ParseCommandLine(int argc, char** argv) {
  Options options;
  const std::string see = std::string("; see ") + ProgramName + " --help";
  for (int i = 1; i < argc; ++i) {
    const std::string arg = argv[i];
    AnswerHelpOrVersion(arg, Help);
    if (arg == "--leases" || arg == "--html") {
      if (i + 1 == argc || argv[i + 1][0] == '\0')
        CommandLineError((arg == "--html" ? "--html needs the page's file name" : "--leases needs the lease file") +
                         see);
      if (arg == "--html" && !options.Page.empty()) CommandLineError("--html given twice; give one page");
      (arg == "--html" ? options.Page : options.Leases.emplace_back()) = argv[++i];
    } else if (arg.size() > 1 && arg[0] == '-') {
      CommandLineError("unknown option " + QuotedText(arg) + see);
    } else if (arg.empty()) {
      CommandLineError("a file name is empty; give the collector's files or their folder");
    } else {
      options.Logs.push_back(arg);
    }
  }
  if (options.Logs.empty())
    CommandLineError("no file given; give the collector's files or their folder (/var/log/kestrow in the manual)" +
                     see);
  return options;
}

[[noreturn]] void Fail(const std::string& message) {
  std::fprintf(stderr, "%s: %s\n", ProgramName, message.c_str());
  std::exit(ExitFileFailed);
}

std::string ReadFile(const std::string& path) {
  std::error_code ignored;
  if (fs::is_directory(path, ignored)) Fail(QuotedText(path) + " is a folder; give the file");
  std::ifstream in(path, std::ios::binary);
  std::string text(std::istreambuf_iterator<char>(in), {});
  if (!in.is_open() || in.bad()) Fail("cannot read " + QuotedText(path) + ": " + std::strerror(errno));
  return text;
}

// The files of a LOG argument: the file, or the folder's *.log files by
// name.
std::vector<std::string> LogPaths(const std::string& log) {
  std::error_code error;
  if (!fs::is_directory(log, error)) return {log};
  std::vector<std::string> paths;
  for (fs::directory_iterator entry(log, error), end; !error && entry != end; entry.increment(error)) {
    const std::string name = entry->path().filename().string();
    if (name.size() > LogSuffix.size() &&
        name.compare(name.size() - LogSuffix.size(), LogSuffix.size(), LogSuffix) == 0 && entry->is_regular_file())
      paths.push_back(entry->path().string());
  }
  if (error) Fail("cannot read the folder " + QuotedText(log) + ": " + error.message());
  std::sort(paths.begin(), paths.end());
  return paths;
}

// The page in place whole, or not at all: written beside it, then renamed.
void WritePage(const std::string& page, const std::string& html) {
  const std::string part = page + ".part";
  {
    std::ofstream out(part, std::ios::binary | std::ios::trunc);
    out << html;
    out.flush();
    if (!out) {
      const int err = errno;
      std::error_code ignored;
      fs::remove(part, ignored);
      Fail("cannot write the page " + QuotedText(page) + ": " + std::strerror(err));
    }
  }
  std::error_code error;
  fs::rename(part, page, error);
  if (error) {
    fs::remove(part, error);
    Fail("cannot write the page " + QuotedText(page) + ": " + error.message());
  }
}

}  // namespace

int main(int argc, char** argv) {
  const Options options = ParseCommandLine(argc, argv);
  std::vector<LogFile> files;
  for (const std::string& log : options.Logs)
    for (const std::string& path : LogPaths(log)) files.push_back({path, ReadFile(path)});
  std::optional<std::vector<Lease>> leases;
  if (!options.Leases.empty()) {
    std::string text;
    for (const std::string& path : options.Leases) text += ReadFile(path) + "\n";
    leases = ReadLeases(text);
  }
  const RoomReport report = BuildRoomReport(files, leases);
  const std::string text = RoomText(report);
  if (std::fwrite(text.data(), 1, text.size(), stdout) != text.size() || std::fflush(stdout) != 0)
    Fail(std::string("cannot write the report: ") + std::strerror(errno));
  if (!options.Page.empty()) WritePage(options.Page, RoomHtml(report));
  return RoomExitCode(report);
}
