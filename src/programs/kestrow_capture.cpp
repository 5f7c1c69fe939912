// kestrow-capture: writes a replay file of the drives that discovery finds,
// one 1651-byte record per base port (record number = base port), zero
// records between. The file appears whole or not at all: it is written to a
// temporary file beside it and renamed.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "ata/capture/capture.h"
#include "programs/capture_platform.h"

namespace {

constexpr int ExitFailed = 1;
constexpr int ExitUsage = 2;
constexpr const char* DefaultFileName = "QUINDAX.IDE";

void Usage(std::FILE* out) {
  std::fprintf(out,
               "usage: %s [--force]%s [FILE]\n\n",
               CaptureProgramName,
               CaptureTakesMachineFile ? " [--sim MACHINE.json]" : "");
  std::fprintf(out,
               "Finds the drives as Kestrow does and writes their IDENTIFY data, SMART\n"
               "thresholds and SMART data to FILE (default %s) as a replay file for\n"
               "kestrow-replay: one 1651-byte record per base port, at record number =\n"
               "base port, zero records between. Only IDENTIFY DEVICE and SMART ENABLE\n"
               "OPERATIONS, READ ATTRIBUTE THRESHOLDS and READ DATA are sent.\n\n"
               "  --force              replace FILE if it exists\n",
               DefaultFileName);
  if (CaptureTakesMachineFile)
    std::fprintf(out, "  --sim MACHINE.json   capture this simulated PC (default: the built-in one)\n");
  std::fprintf(out, "  --help               this text\n");
}

[[noreturn]] void Fail(int code, const std::string& message) {
  std::fprintf(stderr, "%s: %s\n", CaptureProgramName, message.c_str());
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

bool WriteAll(int fd, const void* data, size_t count) {
  const auto* p = static_cast<const uint8_t*>(data);
  while (count > 0) {
    ssize_t n = write(fd, p, count);
    if (n < 0) {
      if (errno == EINTR) continue;
      return false;
    }
    p += n;
    count -= static_cast<size_t>(n);
  }
  return true;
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

// Puts temp in place of path: without force only if path still does not
// exist (a hard link cannot replace a file; where the file system has no
// hard links, a last look and a rename).
bool Install(const std::string& temp, const std::string& path, bool force, std::string& error) {
  if (force) {
    if (rename(temp.c_str(), path.c_str()) == 0) return true;
    error = std::string("cannot rename the temporary file to ") + path + ": " + std::strerror(errno);
    return false;
  }
  if (link(temp.c_str(), path.c_str()) == 0) {
    unlink(temp.c_str());
    return true;
  }
  int err = errno;
  if (err == EEXIST) {
    error = path + " appeared while capturing; nothing replaced (give --force to replace it)";
    return false;
  }
  struct stat st;
  if ((err == EPERM || err == ENOTSUP || err == EXDEV) && lstat(path.c_str(), &st) != 0 && errno == ENOENT &&
      rename(temp.c_str(), path.c_str()) == 0)
    return true;
  error = std::string("cannot put the file in place as ") + path + ": " + std::strerror(err);
  return false;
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
  for (int i = 1; i < argc; ++i) {
    const std::string arg = argv[i];
    if (arg == "--help") {
      Usage(stdout);
      std::exit(0);
    } else if (arg == "--force") {
      options.Force = true;
    } else if (arg == "--sim") {
      if (!CaptureTakesMachineFile)
        Fail(ExitUsage, "--sim is for kestrow-capture-sim; this program captures the drives of this PC");
      if (i + 1 == argc) Fail(ExitUsage, "--sim needs a machine file; see --help");
      options.SimMachine = argv[++i];
    } else if (arg.size() > 1 && arg[0] == '-') {
      Fail(ExitUsage, "unknown option " + arg + "; see --help");
    } else if (fileArg) {
      Fail(ExitUsage, std::string("more than one file name (") + fileArg + ", " + arg + "); give one");
    } else {
      fileArg = argv[i];
    }
  }
  if (fileArg) options.Path = fileArg;
  if (options.Path.empty())
    Fail(ExitUsage, "the file name is empty; give a file name or none for " + std::string(DefaultFileName));
  return options;
}

// Whether path may be written, found out now rather than after the capture;
// the folder it goes into.
std::string CheckTarget(const std::string& path, bool force) {
  struct stat st;
  if (lstat(path.c_str(), &st) == 0) {
    if (S_ISDIR(st.st_mode)) Fail(ExitFailed, path + " is a directory; give the name of the file to write");
    if (!force) Fail(ExitFailed, path + " already exists; give --force to replace it, or another file name");
  }
  const std::string folder = Directory(path);
  if (stat(folder.c_str(), &st) != 0 || !S_ISDIR(st.st_mode))
    Fail(ExitFailed, "there is no folder " + folder + " to write " + BaseName(path) + " into");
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
  std::fflush(stdout);
}

// The records into a temporary file in folder, then put in place as path.
void WriteFile(const std::string& folder, const std::string& path, bool force) {
  std::string temp = folder + "/." + BaseName(path) + ".XXXXXX";
  int fd = mkstemp(temp.data());
  if (fd < 0) Fail(ExitFailed, "cannot create a temporary file in " + folder + ": " + std::strerror(errno));
  // Readable and writable as a new file would be: kestrow-replay opens it
  // for reading and writing.
  mode_t mask = umask(0);
  umask(mask);
  bool written = fchmod(fd, 0666 & ~mask) == 0 && WriteRecords(fd);
  int writeErr = errno;
  if (close(fd) != 0 && written) {
    written = false;
    writeErr = errno;
  }
  if (!written) {
    unlink(temp.c_str());
    Fail(ExitFailed, "cannot write " + temp + ": " + std::strerror(writeErr) + "; nothing written to " + path);
  }
  std::string error;
  if (!Install(temp, path, force, error)) {
    unlink(temp.c_str());
    Fail(ExitFailed, error);
  }
}

}  // namespace

int main(int argc, char** argv) {
  const Options options = ParseCommandLine(argc, argv);
  const std::string folder = CheckTarget(options.Path, options.Force);

  std::string error;
  if (!CapturePlatformStart(options.SimMachine, error)) Fail(ExitUsage, error);

  CaptureDrives();
  ListCaptured();
  if (CapturedCount == 0) Fail(ExitFailed, "no drive answered IDENTIFY DEVICE; nothing written");
  WriteFile(folder, options.Path, options.Force);

  const uint32_t records = CaptureRecordCount();
  std::printf("Captured %d drive%s into %s: %u records, %llu bytes.\n",
              CapturedCount,
              CapturedCount == 1 ? "" : "s",
              options.Path.c_str(),
              records,
              static_cast<unsigned long long>(records) * DriveRecordBytes);
  return 0;
}
