// Every program's command line as a user meets it: --help, --version and a
// wrong argument, answered with the exact text and exit code before anything
// is touched.
//
// The live programs (kestrow, kestrow-replay, kestrow-capture) run under
// strace, and the trace must hold nothing but the process's own start-up and
// its output on standard output or standard error: no ioperm, no iopl, no
// open, no ioctl (a terminal setting). Should a path reach further than it
// may, it still touches nothing: strace makes those calls fail with EPERM,
// and a test run as root runs the program as the user nobody.
#include <unistd.h>

#include <gtest/gtest.h>

#include <filesystem>
#include <regex>
#include <set>
#include <sstream>
#include <stdexcept>
#include <string>
#include <vector>

#include "support/spawn.h"

namespace {

namespace fs = std::filesystem;

struct Program {
  const char* Name;
  const char* Path;
  bool Live;
};

const Program Programs[] = {
#ifdef KESTROW_PATH
    {"kestrow", KESTROW_PATH, true},
    {"kestrow-replay", KESTROW_REPLAY_PATH, true},
    {"kestrow-capture", KESTROW_CAPTURE_PATH, true},
#endif
    {"kestrow-sim", KESTROW_SIM_PATH, false},
    {"kestrow-capture-sim", KESTROW_CAPTURE_SIM_PATH, false},
    {"kestrow-room", KESTROW_ROOM_PATH, false},
};

const Program& Find(const std::string& name) {
  for (const Program& p : Programs)
    if (name == p.Name) return p;
  throw std::runtime_error("no program " + name + " in this build");
}

constexpr int Nobody = 65534;
const char* const Forbidden = "ioperm,iopl,open,openat,openat2,ioctl";

// Whether a traced call touches nothing outside the process but its own
// output: the start-up of a static glibc program, memory, standard output
// and standard error, the end.
bool Harmless(const std::string& call, const std::string& args) {
  static const std::set<std::string> startup = {"brk",
                                                "arch_prctl",
                                                "set_tid_address",
                                                "set_robust_list",
                                                "rseq",
                                                "prlimit64",
                                                "getrandom",
                                                "mprotect",
                                                "mmap",
                                                "munmap",
                                                "exit_group"};
  if (startup.count(call)) return true;
  if (call == "readlink") return args.rfind("\"/proc/self/exe\"", 0) == 0;
  if (call == "write" || call == "fstat" || call == "newfstatat")
    return args.rfind("1,", 0) == 0 || args.rfind("2,", 0) == 0;
  // The process's own signal mask, as the end of the program sets it while
  // it puts back a terminal it never took.
  if (call == "rt_sigprocmask") return true;
  // Whether standard output is a terminal (the command-line mode's colours).
  if (call == "ioctl") return args.rfind("1, TCGETS,", 0) == 0;
  return false;
}

// The calls of the trace that do more than Harmless allows, one line each;
// the program's own execve, the first line, excepted.
std::string TouchedCalls(const std::string& trace) {
  static const std::regex line(R"(^\d+ +([a-z0-9_]+)\((.*)$)");
  std::istringstream in(trace);
  std::string text, touched;
  bool first = true;
  while (std::getline(in, text)) {
    std::smatch m;
    const bool parsed = std::regex_match(text, m, line);
    if (first && parsed && m[1] == "execve") {
      first = false;
      continue;
    }
    first = false;
    if (!parsed || !Harmless(m[1], m[2])) touched += text + "\n";
  }
  return touched;
}

// A live program run under strace in folder, from a copy there (so that the
// user nobody can run it wherever the build lies); the trace is returned in
// trace.
Spawned RunTraced(const TempFolder& folder, const Program& program, const std::vector<std::string>& args,
                  std::string& trace) {
  const fs::path copy = folder.path() / program.Name;
  fs::copy_file(program.Path, copy);
  fs::permissions(folder.path(), fs::perms::all);
  std::vector<std::string> traced = {
      "-f", "-qq", "-o", "trace", "-e", std::string("inject=") + Forbidden + ":error=EPERM", "--", copy.string()};
  traced.insert(traced.end(), args.begin(), args.end());
  Spawned run;
  if (geteuid() == 0) {
    const std::string id = std::to_string(Nobody);
    std::vector<std::string> asNobody = {
        "--reuid=" + id, "--regid=" + id, "--clear-groups", "--no-new-privs", "strace"};
    asNobody.insert(asNobody.end(), traced.begin(), traced.end());
    run = Spawn(folder.path(), "setpriv", asNobody);
  } else {
    run = Spawn(folder.path(), "strace", traced);
  }
  trace = ReadText(folder.path() / "trace");
  return run;
}

struct Case {
  const char* Program;
  std::vector<std::string> Args;
  int ExitCode;
  std::string OutStart;  // the whole output unless it is a help text
  std::string Err;
};

std::string Usage(const std::string& line) { return "usage: " + line + "\n"; }

const std::string Version = "kestrow 1.0\n";

std::vector<Case> Cases() {
  std::vector<Case> cases = {
      {"kestrow", {"--help"}, 0, Usage("kestrow [--help | --version]"), ""},
      {"kestrow", {"--version"}, 0, Version, ""},
      {"kestrow",
       {"/dev/sda"},
       2,
       "",
       "kestrow: unexpected argument \"/dev/sda\" (a drive goes after --status or --offline on|off; see kestrow "
       "--help)\n"},
      // The first argument decides; an argument's control bytes reach no
      // terminal, its printable UTF-8 reads as typed, and a double quote or
      // a backslash in it cannot end the quotes.
      {"kestrow",
       {"\x1b[2J'\\\"\xc3\xa9\xc2\x9b\xff", "--help"},
       2,
       "",
       "kestrow: unexpected argument \"\\x1b[2J'\\\\\\\"\xc3\xa9\\u009b\\xff\" (a drive goes after --status or "
       "--offline on|off; see kestrow "
       "--help)\n"},
      {"kestrow", {"--version", "/dev/sda"}, 0, Version, ""},
      {"kestrow", {"--json"}, 2, "", "kestrow: --json needs --list, --status or --offline; see kestrow --help\n"},
      {"kestrow-replay", {"--help"}, 0, Usage("kestrow-replay [--help | --version]"), ""},
      {"kestrow-replay", {"--version"}, 0, Version, ""},
      // A replayed PC has no kernel disks: a kernel name is not found, and
      // nothing is touched.
      {"kestrow-replay", {"--status", "sda"}, 163, "sda: not-found: Invalid selection !\n", ""},
      {"kestrow-replay",
       {"QUINDAX.IDE"},
       2,
       "",
       "kestrow-replay: unexpected argument \"QUINDAX.IDE\" (a drive goes after --status or --offline on|off; see "
       "kestrow-replay --help)\n"},
      {"kestrow-capture", {"--help"}, 0, Usage("kestrow-capture [--force] [FILE]"), ""},
      {"kestrow-capture", {"--force", "--version"}, 0, Version, ""},
      {"kestrow-capture",
       {"--bogus"},
       2,
       "",
       "kestrow-capture: unknown option \"--bogus\"; see kestrow-capture --help\n"},
      {"kestrow-capture",
       {"--sim", "m.json"},
       2,
       "",
       "kestrow-capture: --sim is for kestrow-capture-sim; this program captures the drives of this PC\n"},
      {"kestrow-capture",
       {"a.ide", "b.ide"},
       2,
       "",
       "kestrow-capture: more than one file name (\"a.ide\", \"b.ide\"); give one\n"},
      {"kestrow-capture",
       {""},
       2,
       "",
       "kestrow-capture: the file name is empty; give a file name or none for QUINDAX.IDE\n"},
      {"kestrow-sim", {"--help"}, 0, Usage("kestrow-sim [--virtual-clock] [--port-log FILE] [MACHINE.json]"), ""},
      {"kestrow-sim", {"--version"}, 0, Version, ""},
      {"kestrow-sim", {"-v"}, 2, "", "kestrow-sim: unknown option \"-v\"; see kestrow-sim --help\n"},
      {"kestrow-capture-sim", {"--help"}, 0, Usage("kestrow-capture-sim [--force] [--sim MACHINE.json] [FILE]"), ""},
      {"kestrow-capture-sim", {"--version"}, 0, Version, ""},
      {"kestrow-capture-sim",
       {"--sim"},
       2,
       "",
       "kestrow-capture-sim: --sim needs a machine file; see kestrow-capture-sim --help\n"},
      {"kestrow-room", {"--help"}, 0, Usage("kestrow-room [--leases FILE]... [--html PAGE] LOG..."), ""},
      {"kestrow-room", {"--leases", "x", "--version"}, 0, Version, ""},
      {"kestrow-room",
       {},
       2,
       "",
       "kestrow-room: no file given; give the collector's files or their folder (/var/log/kestrow in the manual); "
       "see kestrow-room --help\n"},
      {"kestrow-room", {"-q", "log"}, 2, "", "kestrow-room: unknown option \"-q\"; see kestrow-room --help\n"},
      {"kestrow-room",
       {"log", "--html"},
       2,
       "",
       "kestrow-room: --html needs the page's file name; see kestrow-room --help\n"},
      {"kestrow-room",
       {"--leases", "", "log"},
       2,
       "",
       "kestrow-room: --leases needs the lease file; see kestrow-room --help\n"},
      {"kestrow-room",
       {"--html", "a.html", "--html", "b.html", "log"},
       2,
       "",
       "kestrow-room: --html given twice; give one page\n"},
      {"kestrow-room",
       {"log", ""},
       2,
       "",
       "kestrow-room: a file name is empty; give the collector's files or their folder\n"},
  };
  std::vector<Case> built;
  for (const Case& c : cases)
    for (const Program& p : Programs)
      if (c.Program == std::string(p.Name)) built.push_back(c);
  return built;
}

TEST(CommandLine, HelpVersionAndAWrongArgumentTouchNothing) {
  for (const Case& c : Cases()) {
    SCOPED_TRACE(std::string(c.Program) + " " + testing::PrintToString(c.Args));
    const Program& program = Find(c.Program);
    TempFolder folder;
    std::string trace;
    Spawned run = program.Live ? RunTraced(folder, program, c.Args, trace) : Spawn(folder.path(), program.Path, c.Args);
    EXPECT_EQ(run.ExitCode, c.ExitCode) << run.Err;
    EXPECT_EQ(run.Err, c.Err);
    if (c.OutStart.rfind("usage: ", 0) == 0) {
      EXPECT_EQ(run.Out.substr(0, c.OutStart.size()), c.OutStart);
      EXPECT_NE(run.Out.find("\n\nExit status: "), std::string::npos) << run.Out;
    } else {
      EXPECT_EQ(run.Out, c.OutStart);
    }
    if (program.Live) {
      ASSERT_NE(trace, "") << "strace left no trace: " << run.Err;
      EXPECT_EQ(TouchedCalls(trace), "") << "the whole trace:\n" << trace;
    }
  }
}

// The check itself: a trace of a program that reaches for a port, a file or
// the terminal is caught.
TEST(CommandLine, TheTraceCheckCatchesWhatTouchesTheMachine) {
  const std::string start =
      "7 execve(\"./kestrow\", [\"./kestrow\"], 0x7ffe /* 4 vars */) = 0\n"
      "7 brk(NULL)                         = 0x994c000\n"
      "7 readlink(\"/proc/self/exe\", \"/tmp/kestrow\", 4096) = 12\n";
  EXPECT_EQ(TouchedCalls(start + "7 write(2, \"kestrow: \"..., 62) = 62\n7 exit_group(2) = ?\n"), "");
  for (const std::string touch : {"7 ioperm(0x100, 8, 1) = -1 EPERM (Operation not permitted) (INJECTED)",
                                  "7 iopl(3) = -1 EPERM (Operation not permitted) (INJECTED)",
                                  "7 openat(AT_FDCWD, \"/proc/ioports\", O_RDONLY) = -1 EPERM (INJECTED)",
                                  "7 ioctl(0, TCGETS, 0x7ffd) = -1 EPERM (INJECTED)",
                                  "7 write(3, \"x\", 1) = 1",
                                  "7 execve(\"/bin/sh\", [\"sh\"], 0x7ffe /* 4 vars */) = 0",
                                  "7 --- SIGSEGV {si_signo=SIGSEGV, si_code=SI_KERNEL, si_addr=NULL} ---"}) {
    SCOPED_TRACE(touch);
    EXPECT_EQ(TouchedCalls(start + touch + "\n"), touch + "\n");
  }
}

}  // namespace
