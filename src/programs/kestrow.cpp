// kestrow and kestrow-replay: without arguments the dialogue, from the
// banner to the end of the run; with --list, --status or --offline the
// command-line mode. --help and --version are answered before anything is
// touched; kestrow then takes the run lock before the first drive access.
#include <unistd.h>

#include <string>

#include "ata/replay.h"
#include "ata/replay_mode.h"
#include "command_line_mode/mode.h"
#include "dialogue/dialogue.h"
#include "platform/kernel_disks.h"
#include "platform/linux/run_lock/run_lock.h"
#include "platform/outside_text.h"
#include "platform/process.h"
#include "programs/command_line.h"
#include "programs/command_line_mode_options.h"

namespace {

// Ends with the program's own option lines, because main appends CommandLineModeHelp directly
// after it. A new paragraph at the end would come between the two lists of options.
const char* const LiveHelp =
    "usage: kestrow [--help | --version]\n"
    "       kestrow --list [--json]\n"
    "       kestrow --status DRIVE [--json]\n"
    "       kestrow --offline on|off DRIVE [--json]\n"
    "       kestrow --report-lines FORM DOCUMENT [--pc NAME=VALUE]... [--exit-code N]\n"
    "\n"
    "Lists the ATA (IDE) drives on the legacy IDE channels, on the channels of\n"
    "PCI mass-storage controllers and at port 100h, then the ATA drives the\n"
    "kernel drives itself (AHCI, libata IDE, USB docks), reads the chosen\n"
    "drive's S.M.A.R.T. data and switches its automatic off-line data\n"
    "collection ON or OFF on a key, then reads the data back to verify it.\n"
    "\n"
    "A drive is reached through its command block's task-file registers, or,\n"
    "when a kernel driver holds the block or there is none, through the\n"
    "kernel's ATA PASS-THROUGH (SG_IO on /dev/sdX, the disks of /sys/block).\n"
    "Run it only on a machine whose disks you mean to touch. It needs root (or\n"
    "CAP_SYS_RAWIO) for the eight I/O ports of each command block it probes\n"
    "and for SG_IO; it never touches a block a kernel driver holds\n"
    "(/proc/ioports, sysfs). It reads PCI configuration space from sysfs,\n"
    "draws on this terminal and writes no file; it holds the lock\n"
    "/run/lock/kestrow.lock while it runs, so that a second run is refused.\n"
    "Without arguments it starts the dialogue at once.\n"
    "\n"
    "A USB disk's pass-through (SAT's 16- or 12-byte command, or its bridge's\n"
    "own: JMicron, Sunplus, Cypress, Prolific) is chosen from smartmontools'\n"
    "drive database, read as smartctl reads it: /etc/smart_drivedb.h first,\n"
    "then /var/lib/smartmontools/drivedb/drivedb.h, else\n"
    "/usr/share/smartmontools/drivedb.h. Without any, every USB disk gets\n"
    "SAT-16, then SAT-12.\n"
    "\n"
    "  --help                 this text; nothing is touched\n"
    "  --version              the version; nothing is touched\n";

// The exit codes of the command-line mode, after those of the dialogue.
const char* const CommandLineModeExitStatus =
    " With --list,\n"
    "--status or --offline: 0 when everything asked for was done (and, for\n"
    "--offline, verified); else, from the least severe: 160 cannot switch\n"
    "(byte 367), 161 refused by the drive or no SMART data, 162 switch not\n"
    "verified, 163 drive not found (or none at all), 1 a drive's ports or disk\n"
    "refused, 164 standard output not written; with all, the most severe\n"
    "outcome decides. 1 also under a multitasking host.\n";

// Has no newline at its end on purpose: CommandLineModeExitStatus begins with a blank and " With
// --list," and carries on the same line.
const char* const LiveExitStatus =
    "\n"
    "Exit status: 0 at every end of the dialogue, 1 when port or disk access\n"
    "is refused or the lock cannot be taken, 2 for a wrong command line, 165\n"
    "when another run holds the lock, 255 after Ctrl+C.";

// Built at run time, unlike LiveHelp, because the replay file's name goes into it twice.
// Neighbouring literals are joined before any + applies, so each + has the std::string file, or a
// sum that holds it, on one side.
std::string ReplayHelp() {
  const std::string file = ReplayFileStandardName;
  return "usage: kestrow-replay [--help | --version]\n"
         "       kestrow-replay --list | --status DRIVE | --offline on|off DRIVE [--json]\n"
         "       kestrow-replay --report-lines FORM DOCUMENT [--pc NAME=VALUE]... [--exit-code N]\n"
         "\n"
         "Kestrow's dialogue with every drive's data taken from the file\n" +
         file +
         " in the current folder (1651-byte drive records, record\n"
         "number = base port, as kestrow-capture writes them) instead of from the\n"
         "drives. A replayed drive cannot be switched.\n"
         "\n"
         "It touches no ATA port. It opens " +
         file +
         " for reading and writing and\n"
         "never writes it, reads PCI configuration space from sysfs and draws on\n"
         "this terminal. Without arguments it starts the dialogue at once; with\n"
         "--offline every drive refuses the switch (exit code 161).\n"
         "\n"
         "  --help                 this text; nothing is touched\n"
         "  --version              the version; nothing is touched\n";
}

// Takes the place of LiveExitStatus for kestrow-replay, and like it ends without a newline so that
// the command-line mode's codes follow on the same line.
std::string ReplayExitStatus() {
  const std::string file = ReplayFileStandardName;
  return "\n"
         "Exit status: 0 at every end of the dialogue, 2 for a wrong command line,\n"
         "255 after Ctrl+C; a DOS error code (2 to 156) when reading " +
         file +
         "\n"
         "fails after it was opened (\"Runtime error 100 at FileRead(" +
         file + ").\").";
}

}  // namespace

// Reads and checks the whole command line before it takes the lock, so a wrong one ends with exit
// code 2 even while another run holds the lock, which would give 165. Then it starts the
// command-line mode when a command was given, else the dialogue.
int main(int argc, char** argv) {
  // Built before the loop, since --help may be the first argument. ReplayMode picks the usage and
  // the exit codes; the option list and the command-line mode's codes are the same for both
  // programs.
  const std::string help = (ReplayMode ? ReplayHelp() : std::string(LiveHelp)) + CommandLineModeHelp +
                           (ReplayMode ? ReplayExitStatus() : std::string(LiveExitStatus)) + CommandLineModeExitStatus;
  CommandLineRequest request;
  // The option parser moves i as well: for "--offline on sda --json" it starts at 1 and leaves i
  // at 3, the drive, and the loop's own step then reaches --json.
  for (int i = 1; i < argc; ++i) {
    // Asked for each argument in its turn, so "--list --help" prints the help, but a wrong
    // argument ahead of --help ends the program first.
    AnswerHelpOrVersion(argv[i], help.c_str());
    if (TakeCommandLineModeOption(i, argc, argv, request)) continue;
    CommandLineError("unexpected argument " + QuotedText(argv[i]) +
                     " (a drive goes after --status or --offline on|off; see " + ProgramName + " --help)");
  }
  // Has to wait until the loop is done: in "--json --list" the command comes after the option that
  // needs it.
  CheckCommandLineRequest(request);
  if (!request.DriveDatabase.empty()) UseDriveDatabaseFile(request.DriveDatabase);
  // The lock guards the drives: --report-lines reads a document alone.
  if (!ReplayMode && request.Command != CommandLineAction::ReportLines) TakeRunLock();
  // isatty gives 1 only for a terminal. With standard output sent to a file or a pipe the mode is
  // told false, and the help promises colour on a terminal alone.
  if (request.Command != CommandLineAction::None) RunCommandLineMode(request, isatty(STDOUT_FILENO) == 1);
  // With no command, the check above has already refused a lone --json, --pc or --exit-code, so
  // these options cannot lead into the dialogue. Should KestrowRun return, the end of main gives
  // exit code 0.
  KestrowRun();
}
