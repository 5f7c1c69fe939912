// Bad machine files as a user meets them, given to kestrow-sim and to
// kestrow-capture-sim --sim: whatever the file is, one line on stderr that
// names it and says what is wrong, exit code 2, nothing drawn, nothing
// written, and no wait.
#include <sys/stat.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <vector>

#include "support/spawn.h"

namespace {

namespace fs = std::filesystem;

#if defined(KESTROW_SIM_PATH) && defined(KESTROW_CAPTURE_SIM_PATH)
// Both paths come from macros set outside this code, and both must be defined. With just one of
// them, the #else branch is taken and neither program is run.
const std::string Sim = KESTROW_SIM_PATH;
const std::string CaptureSim = KESTROW_CAPTURE_SIM_PATH;
#else
// Left empty so that the file still compiles; the test looks for this and skips itself.
const std::string Sim, CaptureSim;
#endif

// The stream is a temporary, closed at the end of the statement, so the bytes are in the file
// before a program is started on it. The length comes from the string, so an embedded NUL is
// written like any other byte.
void WriteFile(const fs::path& path, const std::string& bytes) { std::ofstream(path, std::ios::binary) << bytes; }

// A file of size bytes that takes no room on the disk.
void SparseFile(const fs::path& path, uintmax_t size) {
  // resize_file works on an existing file, so an empty one is made first.
  WriteFile(path, "");
  // The added length reads back as zero bytes, which is why the file of exactly 64 MB is refused
  // for a NUL at column 1 and not for its size.
  fs::resize_file(path, size);
}

struct Case {
  const char* Name;
  std::string File;  // the name given, in the test's folder unless absolute
  // Null where nothing is to be made: the file must be missing, or it is a device that already
  // exists.
  std::function<void(const fs::path&)> Make;
  // Compared in full, so a change to a program's wording must be made here too.
  std::string Error;  // after "PROGRAM: FILE: "
  bool WithoutRootsReach = false;
};

TEST(BadMachineFile, OneLineAndExitCode2WhateverTheFile) {
  if (Sim.empty() || CaptureSim.empty()) GTEST_SKIP() << "kestrow-sim or kestrow-capture-sim is not built";
  // 100 << 20 is 104857600 and the limit, 64 << 20, is 67108864. The cases below also take the
  // limit itself, which is read, and one byte more, which is not.
  const std::string tooLarge = "is 104857600 bytes long; a machine file may be at most 67108864 bytes (64 MB)";
  const std::string notAFile = ", not a machine file; give the name of a JSON file";
  // Several rows would trap a program that just opened and read its argument: /dev/zero has no
  // end, and opening a pipe without a writer blocks. In the NUL row the object takes 18
  // characters, so the NUL stands at column 19.
  const Case cases[] = {
      {"a number beyond a double",
       "o.json",
       [](const fs::path& p) { WriteFile(p, R"({ "startup_attribute": 1e999 })"); },
       R"(startup_attribute: 1e999 is too large a number; write a JSON integer or a hexadecimal string with an h suffix, like "1F0h")"},
      {"a key that is a terminal's control sequence",
       "k.json",
       [](const fs::path& p) { WriteFile(p, R"({ "\u001b]0;PWNED\u0007\u001b[2J": 1 })"); },
       R"(\x1b]0;PWNED\x07\x1b[2J: unknown key; the keys allowed here are "channels", "drive_database", "floating_bus", "kernel_disks", "lockdown", "multiplex", "pci", "pci_bios", "startup_attribute")"},
      {"a NUL byte after the object",
       "n.json",
       [](const fs::path& p) { WriteFile(p, std::string(R"({ "channels": [] })") + '\0' + "garbage"); },
       "line 1, column 19: a NUL byte (00h); a machine file is JSON text, which never holds one"},
      {"a directory", "d", [](const fs::path& p) { fs::create_directory(p); }, "is a directory" + notAFile},
      {"/dev/zero", "/dev/zero", nullptr, "is a character device" + notAFile},
      {"a link to /dev/full",
       "full.json",
       [](const fs::path& p) { fs::create_symlink("/dev/full", p); },
       "is a character device" + notAFile},
      {"a named pipe nobody writes to",
       "fifo.json",
       [](const fs::path& p) { mkfifo(p.c_str(), 0600); },
       "is a named pipe" + notAFile},
      {"100 MB", "big.json", [](const fs::path& p) { SparseFile(p, 100 << 20); }, tooLarge},
      {"64 MB and a byte",
       "over.json",
       [](const fs::path& p) { SparseFile(p, (64 << 20) + 1); },
       "is 67108865 bytes long; a machine file may be at most 67108864 bytes (64 MB)"},
      {"64 MB, read whole",
       "limit.json",
       [](const fs::path& p) { SparseFile(p, 64 << 20); },
       "line 1, column 1: a NUL byte (00h); a machine file is JSON text, which never holds one"},
      {"no such file",
       "missing.json",
       nullptr,
       "cannot open the machine file for reading: No such file or directory; check the name"},
      {"a file its reader may not read",
       "locked.json",
       [](const fs::path& p) {
         // Written before the permissions go, since an ordinary user could not open the file for
         // writing afterwards.
         WriteFile(p, "{}");
         fs::permissions(p, fs::perms::none);
       },
       "cannot open the machine file for reading: Permission denied; check the file's permissions",
       true},
      {"a name with a control sequence in it",
       "\x1b[2J.json",
       nullptr,
       "cannot open the machine file for reading: No such file or directory; check the name"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.Name);
    TempFolder folder;
    // An absolute File replaces the folder in this join instead of being added to it.
    if (c.Make) c.Make(folder.path() / c.File);
    // The name as the line shows it: its control bytes escaped.
    const std::string shown = c.File[0] == '\x1b' ? "\\x1b" + c.File.substr(1) : c.File;
    for (const std::string& program : {Sim, CaptureSim}) {
      // The bare program name serves twice: it decides whether --sim is needed, and it is the
      // prefix expected on stderr.
      const std::string name = fs::path(program).filename().string();
      std::vector<std::string> args = {c.File};
      if (name == "kestrow-capture-sim") args.insert(args.begin(), "--sim");
      std::string run = program;
      // Root reads any file: the program runs without the capabilities that
      // let it (setpriv, from util-linux).
      if (c.WithoutRootsReach && geteuid() == 0) {
        // Put in front of what is already there, giving setpriv its option, then the program, then
        // --sim if used, then the file. An ordinary user needs none of this, as the permissions
        // alone stop the read.
        args.insert(args.begin(), {"--bounding-set=-dac_override,-dac_read_search", program});
        run = "setpriv";
      }
      Spawned s = Spawn(folder.path(), run, args);
      EXPECT_EQ(s.ExitCode, 2) << name;
      // Equality, not a search, so a second line or an unescaped control byte fails the test.
      EXPECT_EQ(s.Err, name + ": " + shown + ": " + c.Error + "\n");
      EXPECT_EQ(s.Out, "") << name;
      // Both programs run in the same folder, so a file left by the first would fail the second as
      // well.
      EXPECT_FALSE(fs::exists(folder.path() / "QUINDAX.IDE")) << name;
    }
  }
}

}  // namespace
