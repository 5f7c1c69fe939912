// kestrow-sim: the live program on a simulated PC, drawn on this terminal.
// The drives, channels and INT 2Fh answers come from a machine file, from a
// capture file's drives, or from the built-in machine; the screen and
// keyboard are the real terminal's.
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "command_line_mode/mode.h"
#include "dialogue/dialogue.h"
#include "platform/linux/console/terminal.h"
#include "platform/outside_text.h"
#include "platform/process.h"
#include "platform/sim/machine_file/capture_file_machine.h"
#include "platform/sim/machine_file/machine_file.h"
#include "platform/sim/model/sim_machine.h"
#include "programs/command_line.h"
#include "programs/command_line_mode_options.h"

namespace {

const char* const Help =
    "usage: kestrow-sim [--virtual-clock] [--port-log FILE] [MACHINE.json]\n"
    "       kestrow-sim [--virtual-clock] [--port-log FILE] --capture FILE\n"
    "       kestrow-sim [OPTIONS] [MACHINE.json] --list | --status DRIVE |\n"
    "                   --offline on|off DRIVE [--json]\n"
    "       kestrow-sim --report-lines FORM DOCUMENT [--pc NAME=VALUE]... [--exit-code N]\n"
    "\n"
    "Runs Kestrow on a simulated PC whose drives a machine file describes\n"
    "(without one, a built-in machine with three drives), drawn on this\n"
    "terminal. No real port is touched and no file is ever written but the\n"
    "port log.\n"
    "\n"
    "  --capture FILE    the drives of a capture file (kestrow-capture's\n"
    "                    output), each at the port and unit it was found at,\n"
    "                    with the bytes it gave: rehearse on a copy of a real\n"
    "                    drive; no PCI BIOS\n"
    "  --virtual-clock   time moves only as the program polls: time-outs cost\n"
    "                    nothing (for scripts); default: real time\n"
    "  --port-log FILE   write every port access to FILE, one line each:\n"
    "                    R|W|R16 PORT VALUE TICK, like \"W 01F6 A0 1042\"\n"
    "  --help            this text; nothing is touched\n"
    "  --version         the version; nothing is touched\n"
    "\n"
    "Kestrow's command-line mode, on the simulated PC:\n";

const char* const ExitStatus =
    "\n"
    "Exit status: 0 at every end of the dialogue, 2 for a wrong command line,\n"
    "machine file, capture file or port log, 255 after Ctrl+C. With --list,\n"
    "--status or --offline, kestrow's: 0 when all was done and verified, 160\n"
    "cannot switch, 161 refused or no SMART data, 162 switch not verified, 163\n"
    "drive not found, 1 a disk refused, 164 standard output not written (the\n"
    "most severe for all), 1 under a multitasking host.\n";

// A wrong command line, machine file, capture file or port log: one line,
// exit code 2.
[[noreturn]] void Fail(const std::string& message) { CommandLineError(message); }

// --port-log: a log with lines missing would mislead whoever reads it, so
// the first write that fails (a full disk, /dev/full) ends the run, the
// terminal given back first. The last lines are written at the end of the
// run, when the program exits.
struct PortLogFile {
  std::FILE* File = nullptr;
  std::string Name;  // escaped, for the message
};
PortLogFile PortLogOut;

[[noreturn]] void PortLogFailed(int error) {
  TerminalRestore();
  std::fprintf(stderr,
               "%s: %s: cannot write the port log: %s; the run is stopped, its log incomplete\n",
               ProgramName,
               PortLogOut.Name.c_str(),
               std::strerror(error));
  // Straight out: exit() would try the same buffered lines again.
  _exit(ExitUsage);
}

void WritePortLogLine(const PortAccess& access) {
  std::string line = FormatPortAccess(access);
  line += '\n';
  if (std::fwrite(line.data(), 1, line.size(), PortLogOut.File) != line.size()) PortLogFailed(errno);
}

void ClosePortLog() {
  if (std::fclose(PortLogOut.File) != 0) PortLogFailed(errno);
}

// What the command line asks for.
struct Options {
  bool VirtualClock = false;
  const char* PortLogPath = nullptr;
  const char* MachinePath = nullptr;
  const char* CapturePath = nullptr;
  CommandLineRequest CommandLine;
};

Options ParseCommandLine(int argc, char** argv) {
  Options o;
  const std::string help = std::string(Help) + CommandLineModeHelp + ExitStatus;
  for (int i = 1; i < argc; ++i) {
    const char* arg = argv[i];
    AnswerHelpOrVersion(arg, help.c_str());
    if (TakeCommandLineModeOption(i, argc, argv, o.CommandLine)) continue;
    if (std::strcmp(arg, "--virtual-clock") == 0) {
      o.VirtualClock = true;
    } else if (std::strcmp(arg, "--port-log") == 0) {
      if (i + 1 == argc) Fail(std::string("--port-log needs a file name; see ") + ProgramName + " --help");
      o.PortLogPath = argv[++i];
    } else if (std::strcmp(arg, "--capture") == 0) {
      if (i + 1 == argc) Fail(std::string("--capture needs a capture file; see ") + ProgramName + " --help");
      if (o.CapturePath)
        Fail("more than one capture file (" + QuotedText(o.CapturePath) + ", " + QuotedText(argv[i + 1]) +
             "); give one");
      o.CapturePath = argv[++i];
    } else if (arg[0] == '-' && arg[1] != '\0') {
      Fail("unknown option " + QuotedText(arg) + "; see " + ProgramName + " --help");
    } else if (o.MachinePath) {
      Fail("more than one machine file (" + QuotedText(o.MachinePath) + ", " + QuotedText(arg) + "); give one");
    } else {
      o.MachinePath = arg;
    }
  }
  if (o.MachinePath && o.CapturePath) {
    Fail("a machine file (" + QuotedText(o.MachinePath) + ") and a capture file (" + QuotedText(o.CapturePath) +
         ") both describe the PC; give one");
  }
  CheckCommandLineRequest(o.CommandLine);
  return o;
}

// The simulated PC: a capture file's drives, a machine file's PC, or the
// built-in one.
void BuildMachine(const Options& o) {
  SimReset();
  std::string error;
  if (o.CapturePath) {
    if (!LoadCaptureMachine(o.CapturePath, error)) Fail(EscapedText(o.CapturePath) + ": " + error);
  } else if (o.MachinePath) {
    if (!LoadMachineFile(o.MachinePath, error)) Fail(EscapedText(o.MachinePath) + ": " + error);
  } else if (!LoadMachineText(DefaultMachineText, error)) {
    Fail("the built-in machine: " + error);
  }
}

// Every port access to the file at path, one line each.
void OpenPortLog(const char* path) {
  PortLogOut.Name = EscapedText(path);
  PortLogOut.File = std::fopen(path, "w");
  if (!PortLogOut.File) Fail(PortLogOut.Name + ": cannot create the port log: " + std::strerror(errno));
  std::atexit(ClosePortLog);
  Machine.Ports.Sink = WritePortLogLine;
}

}  // namespace

int main(int argc, char** argv) {
  const Options options = ParseCommandLine(argc, argv);
  BuildMachine(options);

  // Nothing keeps the accesses in memory: a real-time run polls a silent
  // slot some million times.
  Machine.Ports.Record = false;
  if (options.PortLogPath) OpenPortLog(options.PortLogPath);
  if (!options.VirtualClock) SimClockUseRealTime();

  if (options.CommandLine.Command != CommandLineAction::None)
    RunCommandLineMode(options.CommandLine, isatty(STDOUT_FILENO) == 1);
  KestrowRun();
}
