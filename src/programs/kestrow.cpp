// kestrow and kestrow-replay: the dialogue, from the banner to the end of
// the run. They take no arguments; --help and --version are answered before
// anything is touched.
#include <string>

#include "ata/replay.h"
#include "ata/replay_mode.h"
#include "dialogue/dialogue.h"
#include "programs/command_line.h"

namespace {

const char* const LiveHelp =
    "usage: kestrow [--help | --version]\n"
    "\n"
    "Lists the ATA (IDE) drives on the legacy IDE channels, on the channels of\n"
    "PCI mass-storage controllers and at port 100h, reads the chosen drive's\n"
    "S.M.A.R.T. data and switches its automatic off-line data collection ON or\n"
    "OFF on a key, then reads the data back to verify the switch.\n"
    "\n"
    "It writes ATA commands straight into the drives' task-file registers:\n"
    "run it only on a machine whose disks you mean to touch. It needs root (or\n"
    "CAP_SYS_RAWIO) for the eight I/O ports of each command block it probes,\n"
    "and stops before a block that a kernel driver holds (/proc/ioports). It\n"
    "reads PCI configuration space from sysfs, draws on this terminal and\n"
    "writes no file. Without arguments it starts at once.\n"
    "\n"
    "  --help      this text; nothing is touched\n"
    "  --version   the version; nothing is touched\n"
    "\n"
    "Exit status: 0 at every end of the dialogue, 1 when port access is\n"
    "refused, 2 for a wrong command line, 255 after Ctrl+C.\n";

std::string ReplayHelp() {
  const std::string file = ReplayFileStandardName;
  return "usage: kestrow-replay [--help | --version]\n"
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
         "this terminal. Without arguments it starts at once.\n"
         "\n"
         "  --help      this text; nothing is touched\n"
         "  --version   the version; nothing is touched\n"
         "\n"
         "Exit status: 0 at every end of the dialogue, 2 for a wrong command line,\n"
         "255 after Ctrl+C; a DOS error code (2 to 156) when reading " +
         file +
         "\n"
         "fails after it was opened (\"Runtime error 100 at FileRead(" +
         file + ").\").\n";
}

}  // namespace

int main(int argc, char** argv) {
  const std::string help = ReplayMode ? ReplayHelp() : LiveHelp;
  TakeNoArguments(argc, argv, help.c_str());
  KestrowRun();
}
