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
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <cerrno>
#include <cstring>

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
// strace's injections: every call that could reach a port, a file or the
// terminal fails with EPERM.
const std::vector<std::string> TouchNothing = {"inject=ioperm,iopl,open,openat,openat2,ioctl:error=EPERM"};

// Whether a traced call touches nothing outside the process but its own
// output (and, for a program that reads it, its standard input): the
// start-up of a static glibc program, memory, standard output and standard
// error, the end.
bool Harmless(const std::string& call, const std::string& args, bool readsInput) {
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
  if (readsInput && (call == "read" || call == "fstat" || call == "newfstatat") && args.rfind("0,", 0) == 0)
    return true;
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

// The calls of the trace that do more than Harmless, or allowed, lets
// through, one line each; the program's own execve, the first line,
// excepted.
std::string TouchedCalls(const std::string& trace, bool readsInput = false,
                         bool (*allowed)(const std::string& call, const std::string& args) = nullptr) {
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
    if (!parsed || !(Harmless(m[1], m[2], readsInput) || (allowed && allowed(m[1], m[2])))) touched += text + "\n";
  }
  return touched;
}

// A live program run under strace in folder, from a copy there (so that the
// user nobody can run it wherever the build lies), with strace's
// injections; the trace is returned in trace.
Spawned RunTraced(const TempFolder& folder, const Program& program, const std::vector<std::string>& args,
                  std::string& trace, const std::vector<std::string>& injections = TouchNothing,
                  const std::string& input = "") {
  const fs::path copy = folder.path() / program.Name;
  fs::copy_file(program.Path, copy);
  fs::permissions(folder.path(), fs::perms::all);
  std::vector<std::string> traced = {"-f", "-qq", "-o", "trace"};
  for (const std::string& injection : injections) traced.insert(traced.end(), {"-e", injection});
  traced.insert(traced.end(), {"--", copy.string()});
  traced.insert(traced.end(), args.begin(), args.end());
  Spawned run;
  if (geteuid() == 0) {
    const std::string id = std::to_string(Nobody);
    std::vector<std::string> asNobody = {
        "--reuid=" + id, "--regid=" + id, "--clear-groups", "--no-new-privs", "strace"};
    asNobody.insert(asNobody.end(), traced.begin(), traced.end());
    run = Spawn(folder.path(), "setpriv", asNobody, input);
  } else {
    run = Spawn(folder.path(), "strace", traced, input);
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

#ifdef KESTROW_PATH
// --report-lines reads its document from standard input and touches
// nothing else: no port, no disk, no file, no terminal.
TEST(CommandLine, ReportLinesReadTheirDocumentAndTouchNothingElse) {
  const std::string document = R"({"json_format_version": [1, 0], "drives": [
      {"device": {"name": "/dev/sda"}, "model_name": "AHCI DISK", "outcome": "read"}]})";
  for (const char* form : {"summary", "kernel-disks"}) {
    SCOPED_TRACE(form);
    TempFolder folder;
    std::string trace;
    const Spawned run =
        RunTraced(folder, Find("kestrow"), {"--report-lines", form, "-"}, trace, TouchNothing, document);
    EXPECT_EQ(run.ExitCode, 0) << run.Err;
    EXPECT_EQ(run.Out, std::string(form) == "summary" ? "/dev/sda AHCI DISK (): read\n" : "sda\n");
    ASSERT_NE(trace, "") << "strace left no trace: " << run.Err;
    EXPECT_EQ(TouchedCalls(trace, true), "") << "the whole trace:\n" << trace;
  }
}
#endif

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

// The run lock, held here as another run would hold it: kestrow (dialogue
// and command-line mode) and kestrow-capture are refused at once, before
// any drive access, with one line and exit code 165; kestrow-replay, which
// reads a file, takes no lock. The trace shows the lock's open and flock
// and nothing more. Should a program go past the lock, it still touches
// nothing: strace lets its first openat through (the lock's) and fails every
// later one, with every ioperm, iopl and ioctl, and a test run as root runs
// it as the user nobody.
constexpr const char* RunLock = "/run/lock/kestrow.lock";

class HeldRunLock {
 public:
  HeldRunLock() {
    made_ = access(RunLock, F_OK) != 0;
    fd_ = open(RunLock, O_RDONLY | O_CREAT | O_CLOEXEC, 0644);
    if (fd_ < 0) {
      Problem = std::string("cannot open ") + RunLock + ": " + std::strerror(errno);
      return;
    }
    if (made_) fchmod(fd_, 0644);  // past the umask, for the user nobody
    if (flock(fd_, LOCK_EX | LOCK_NB) != 0) Problem = std::string(RunLock) + " is held by another process";
  }
  ~HeldRunLock() {
    if (fd_ < 0) return;
    if (made_) unlink(RunLock);
    close(fd_);
  }
  std::string Problem;  // why the lock is not held here

 private:
  int fd_ = -1;
  bool made_ = false;
};

const std::vector<std::string> PastTheLockTouchNothing = {"inject=ioperm,iopl,open,openat2,ioctl:error=EPERM",
                                                          "inject=openat:error=EPERM:when=2+"};

// The calls of a run refused at the lock, beyond Harmless: the lock's open,
// its flock and close, and kestrow-capture's look at its file's name and
// folder before.
bool LockCalls(const std::string& call, const std::string& args) {
  if (call == "openat")
    return args.rfind("AT_FDCWD, \"/run/lock/kestrow.lock\", O_RDONLY|O_NOFOLLOW|O_CLOEXEC)", 0) == 0;
  if (call == "flock") return std::regex_search(args, std::regex(R"(^\d+, LOCK_EX\|LOCK_NB\))"));
  if (call == "close") return true;
  if (call == "newfstatat")
    return args.rfind("AT_FDCWD, \"QUINDAX.IDE\", ", 0) == 0 || args.rfind("AT_FDCWD, \".\", ", 0) == 0;
  return false;
}

TEST(CommandLine, ARunIsRefusedWhileAnotherHoldsTheLock) {
#ifndef KESTROW_PATH
  GTEST_SKIP() << "the live programs are not built";
#endif
  HeldRunLock lock;
  if (!lock.Problem.empty()) GTEST_SKIP() << lock.Problem;
  const auto refused = [](const std::string& program) {
    return program + ": another Kestrow run holds the lock /run/lock/kestrow.lock; start this one when that run " +
           "has ended\n";
  };
  const struct {
    const char* Program;
    std::vector<std::string> Args;
    int ExitCode;
    std::string Out, Err;
    bool TakesLock;
  } cases[] = {
      {"kestrow", {}, 165, "", refused("kestrow"), true},
      {"kestrow", {"--status", "1"}, 165, "", refused("kestrow"), true},
      {"kestrow", {"--offline", "on", "all", "--json"}, 165, "", refused("kestrow"), true},
      {"kestrow-capture", {}, 165, "", refused("kestrow-capture"), true},
      {"kestrow-replay", {"--status", "sda"}, 163, "sda: not-found: Invalid selection !\n", "", false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.Program) + " " + testing::PrintToString(c.Args));
    const Program* program = nullptr;
    for (const Program& p : Programs)
      if (c.Program == std::string(p.Name)) program = &p;
    ASSERT_NE(program, nullptr);
    TempFolder folder;
    std::string trace;
    const Spawned run =
        RunTraced(folder, *program, c.Args, trace, c.TakesLock ? PastTheLockTouchNothing : TouchNothing);
    EXPECT_EQ(run.ExitCode, c.ExitCode) << run.Err;
    EXPECT_EQ(run.Out, c.Out);
    EXPECT_EQ(run.Err, c.Err);
    ASSERT_NE(trace, "") << "strace left no trace: " << run.Err;
    EXPECT_EQ(TouchedCalls(trace, false, c.TakesLock ? LockCalls : nullptr), "") << "the whole trace:\n" << trace;
    EXPECT_EQ(folder.Entries(), (std::vector<std::string>{c.Program, "trace"}));
  }
}

}  // namespace
