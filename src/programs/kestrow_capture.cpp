// kestrow-capture: writes a replay file of the drives that discovery finds,
// one 1651-byte record per base port (record number = base port), zero
// records between. The file appears whole or not at all (capture_output.h),
// and is made before any drive is touched: a folder that cannot take it
// ends the run first.
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "ata/capture/capture.h"
#include "ata/replay.h"
#include "platform/linux/write_all.h"
#include "platform/outside_text.h"
#include "platform/ports.h"
#include "platform/process.h"
#include "programs/capture_output.h"
#include "programs/capture_platform.h"
#include "programs/command_line.h"

namespace {

constexpr int ExitFailed = 1;
constexpr const char* DefaultFileName = ReplayFileStandardName;
// Why a drive that answered is not in the file: its record is chosen by the
// base port alone.
constexpr const char* OneDrivePerChannel = "the file holds one drive per channel";
constexpr const char* ReachedThroughTheKernel =
    "reached through the kernel, and the file holds drives by their base port";
// Why nothing was captured under a locked-down kernel: no port slot
// answers there, and the file holds drives on ports alone.
constexpr const char* LockedDownNothingCaptured =
    "the kernel is locked down (Secure Boot), which closes every I/O port: no drive can be captured; turn Secure "
    "Boot off to capture; nothing written";

// The help text: the live and the simulated capture differ in --sim, in
// what they touch and in how they can fail.
std::string Help() {
  std::string text = "usage: ";
  text.append(ProgramName)
      .append(CaptureTakesMachineFile ? " [--force] [--sim MACHINE.json] [FILE]\n" : " [--force] [FILE]\n");
  text.append("\n")
      .append("Finds the drives as Kestrow does and writes their IDENTIFY data, SMART\n")
      .append("thresholds and SMART data to FILE (default ")
      .append(DefaultFileName)
      .append(") as a replay file for\n")
      .append("kestrow-replay: one 1651-byte record per base port, at record number =\n")
      .append("base port, zero records between. Only IDENTIFY DEVICE and SMART ENABLE\n")
      .append("OPERATIONS, READ ATTRIBUTE THRESHOLDS and READ DATA are sent.\n")
      .append("\n")
      .append(CaptureWhatIsTouched)
      .append("\n")
      .append("  --force              replace FILE if it exists\n");
  if (CaptureTakesMachineFile)
    text.append("  --sim MACHINE.json   capture this simulated PC (default: the built-in one)\n");
  text.append("  --help               this text; nothing is touched\n")
      .append("  --version            the version; nothing is touched\n")
      .append("\n")
      .append(CaptureExitStatus);
  return text;
}

[[noreturn]] void Fail(int code, const std::string& message) {
  std::fprintf(stderr, "%s: %s\n", ProgramName, message.c_str());
  std::exit(code);
}

std::string Hex4(unsigned value) {
  char text[8];
  std::snprintf(text, sizeof text, "%04Xh", value & 0xFFFF);
  return text;
}

// A text field of the IDENTIFY data, blanks trimmed; bytes outside
// printable ASCII shown as dots.
std::string Field(const uint8_t* bytes, int length) {
  std::string text;
  for (int i = 0; i < length; ++i) text += (bytes[i] >= 0x20 && bytes[i] < 0x7F) ? char(bytes[i]) : '.';
  size_t first = text.find_first_not_of(' ');
  if (first == std::string::npos) return "";
  return text.substr(first, text.find_last_not_of(' ') - first + 1);
}

std::string Directory(const std::string& path) {
  size_t slash = path.rfind('/');
  if (slash == std::string::npos) return ".";
  return slash == 0 ? "/" : path.substr(0, slash);
}

std::string BaseName(const std::string& path) {
  size_t slash = path.rfind('/');
  return slash == std::string::npos ? path : path.substr(slash + 1);
}

// The records, in order, into fd.
bool WriteRecords(int fd) {
  static const DriveRecordLayout zeros{};
  const uint32_t count = CaptureRecordCount();
  for (uint32_t k = 0; k < count; ++k) {
    const DriveRecordLayout* record = CaptureRecord(k);
    if (!WriteAll(fd, record ? record : &zeros, DriveRecordBytes)) return false;
  }
  return fsync(fd) == 0;
}

// What the command line asks for.
struct Options {
  bool Force = false;
  const char* SimMachine = nullptr;  // --sim, or the built-in machine
  std::string Path = DefaultFileName;
};

Options ParseCommandLine(int argc, char** argv) {
  Options options;
  const char* fileArg = nullptr;
  const std::string help = Help();
  for (int i = 1; i < argc; ++i) {
    const std::string arg = argv[i];
    AnswerHelpOrVersion(arg, help.c_str());
    if (arg == "--force") {
      options.Force = true;
    } else if (arg == "--sim") {
      if (!CaptureTakesMachineFile)
        CommandLineError("--sim is for kestrow-capture-sim; this program captures the drives of this PC");
      if (i + 1 == argc) CommandLineError(std::string("--sim needs a machine file; see ") + ProgramName + " --help");
      options.SimMachine = argv[++i];
    } else if (arg.size() > 1 && arg[0] == '-') {
      CommandLineError("unknown option " + QuotedText(arg) + "; see " + ProgramName + " --help");
    } else if (fileArg) {
      CommandLineError("more than one file name (" + QuotedText(fileArg) + ", " + QuotedText(arg) + "); give one");
    } else {
      fileArg = argv[i];
    }
  }
  if (fileArg) options.Path = fileArg;
  if (options.Path.empty())
    CommandLineError("the file name is empty; give a file name or none for " + std::string(DefaultFileName));
  return options;
}

// Whether path may be written, found out now rather than after the capture;
// the folder it goes into.
std::string CheckTarget(const std::string& path, bool force) {
  struct stat st;
  if (lstat(path.c_str(), &st) == 0) {
    if (S_ISDIR(st.st_mode))
      Fail(ExitFailed, EscapedText(path) + " is a directory; give the name of the file to write");
    if (!force)
      Fail(ExitFailed, EscapedText(path) + " already exists; give --force to replace it, or another file name");
  }
  std::string folder = Directory(path);
  if (stat(folder.c_str(), &st) != 0 || !S_ISDIR(st.st_mode))
    Fail(ExitFailed,
         "there is no folder " + EscapedText(folder) + " to write " + EscapedText(BaseName(path)) + " into");
  return folder;
}

// One line for each captured drive.
void ListCaptured() {
  for (int i = 0; i < CapturedCount; ++i) {
    const CapturedDrive& d = CapturedDrives[i];
    // The usual case fits a line: only a SMART read that failed is told.
    const char* smart = d.ThresholdsRead ? (d.DataRead ? "" : "  (SMART data not read)")
                                         : (d.DataRead ? "  (SMART thresholds not read)" : "  (SMART not read)");
    std::printf("%s/%u  record %u  %s (%s)%s\n",
                Hex4(d.Record.BasePort).c_str(),
                unsigned{d.Record.Unit},
                unsigned{d.Record.BasePort},
                Field(d.Record.Identify.Bytes + IdentifyModelOffset, IdentifyModelLength).c_str(),
                Field(d.Record.Identify.Bytes + IdentifySerialOffset, IdentifySerialLength).c_str(),
                smart);
  }
  for (int i = 0; i < LeftOutCount; ++i) {
    const LeftOutDrive& d = LeftOutDrives[i];
    std::printf("%s/%u %s (%s) not captured: %s\n",
                Hex4(d.BasePort).c_str(),
                unsigned{d.Unit},
                Field(d.Identify.Bytes + IdentifyModelOffset, IdentifyModelLength).c_str(),
                Field(d.Identify.Bytes + IdentifySerialOffset, IdentifySerialLength).c_str(),
                OneDrivePerChannel);
  }
  for (int i = 0; i < KernelLeftOutCount; ++i) {
    const KernelLeftOutDrive& d = KernelLeftOutDrives[i];
    std::printf("%s %s (%s) not captured: %s\n",
                d.Disk,
                Field(d.Identify.Bytes + IdentifyModelOffset, IdentifyModelLength).c_str(),
                Field(d.Identify.Bytes + IdentifySerialOffset, IdentifySerialLength).c_str(),
                ReachedThroughTheKernel);
  }
  std::fflush(stdout);
}

// "; not captured: 01F0h/1, 0170h/1 (why)" for the summary line, then
// "; not captured: sda, sdb (why)" for the kernel's drives, or nothing.
std::string LeftOutSummary() {
  std::string text;
  if (LeftOutCount != 0) {
    text += "; not captured: ";
    for (int i = 0; i < LeftOutCount; ++i) {
      if (i > 0) text += ", ";
      text += Hex4(LeftOutDrives[i].BasePort) + "/" + std::to_string(LeftOutDrives[i].Unit);
    }
    text += std::string(" (") + OneDrivePerChannel + ")";
  }
  if (KernelLeftOutCount != 0) {
    text += "; not captured: ";
    for (int i = 0; i < KernelLeftOutCount; ++i) text += std::string(i > 0 ? ", " : "") + KernelLeftOutDrives[i].Disk;
    text += std::string(" (") + ReachedThroughTheKernel + ")";
  }
  return text;
}

// The records into the capture file, then in place as path.
void WriteFile(CaptureOutput& output, const std::string& path, bool force) {
  std::string error;
  if (!WriteRecords(output.Fd)) {
    const int err = errno;
    CaptureOutputDiscard(output);
    Fail(ExitFailed, "cannot write " + EscapedText(path) + ": " + std::strerror(err) + "; nothing written");
  }
  if (!CaptureOutputPlace(output, path, force, error)) Fail(ExitFailed, error);
}

}  // namespace

int main(int argc, char** argv) {
  const Options options = ParseCommandLine(argc, argv);
  const std::string folder = CheckTarget(options.Path, options.Force);

  std::string error;
  if (!CapturePlatformStart(options.SimMachine, error)) Fail(ExitUsage, error);

  CaptureOutput output;
  if (!CaptureOutputOpen(folder, BaseName(options.Path), output, error)) Fail(ExitFailed, error);

  CaptureDrives();
  ListCaptured();
  if (CapturedCount == 0) {
    CaptureOutputDiscard(output);
    Fail(ExitFailed,
         PortSpaceLockedDown() ? LockedDownNothingCaptured : "no drive answered IDENTIFY DEVICE; nothing written");
  }
  WriteFile(output, options.Path, options.Force);

  const uint32_t records = CaptureRecordCount();
  std::printf("Captured %d drive%s into %s: %u records, %llu bytes%s.\n",
              CapturedCount,
              CapturedCount == 1 ? "" : "s",
              EscapedText(options.Path).c_str(),
              records,
              static_cast<unsigned long long>(records) * DriveRecordBytes,
              LeftOutSummary().c_str());
  return 0;
}
