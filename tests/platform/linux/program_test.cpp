// kestrow-sim (the whole program, its drives simulated, the real terminal
// backend) under a pseudo-terminal: the dialogue in colour, the terminal as
// it was after every way out, and no text from a drive acting on the
// terminal.
#include <fcntl.h>
#include <poll.h>
#include <pty.h>
#include <signal.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <chrono>
#include <cstdio>
#include <regex>
#include <string>
#include <thread>

#include "capture.h"
#include "support/pty_session.h"

namespace {

#ifdef KESTROW_SIM
const char* const Program = KESTROW_SIM;
#else
const char* const Program = nullptr;
#endif

constexpr char DrivePrompt[] = "Select drive (any other=exit): ";
constexpr char ModePrompt[] = "Select new mode: ";
constexpr char ResetColours[] = "\x1b[0m";

bool EndsWith(const std::string& text, const std::string& tail) {
  return text.size() >= tail.size() && text.compare(text.size() - tail.size(), tail.size(), tail) == 0;
}

// One step of a case: wait for a prompt, then type or send a signal.
struct Step {
  const char* Prompt = nullptr;
  const char* Typed = "";
  int Sig = 0;
};

void Perform(PtySession& session, const Step& step) {
  if (!step.Prompt) return;
  ASSERT_TRUE(session.WaitFor(step.Prompt)) << Visible(session.Output());
  if (step.Sig) session.Signal(step.Sig);
  session.Type(step.Typed);
}

}  // namespace

TEST(TerminalProgram, EveryWayOutRestoresTheTerminal) {
  if (!Program) GTEST_SKIP() << "kestrow-sim is not built";
  struct Case {
    const char* Name;
    Step atDrive, AtMode;
    int ExitCode;  // -1: ended by endSignal
    int EndSignal;
    const char* Tail;
  };
  const Case cases[] = {
      {"cancel", {DrivePrompt, "2\r"}, {ModePrompt, "3"}, 0, 0, "Operation canceled.\r\n"},
      {"a number that is no drive", {DrivePrompt, "9\r"}, {}, 0, 0, ""},
      {"Ctrl+C at the drive prompt", {DrivePrompt, "\x03"}, {}, 255, 0, "^C\r\n"},
      {"Ctrl+C at the mode prompt", {DrivePrompt, "1\r"}, {ModePrompt, "\x03"}, 255, 0, "^C\r\n"},
      {"SIGTERM at the drive prompt", {DrivePrompt, "", SIGTERM}, {}, -1, SIGTERM, ""},
      {"SIGHUP at the mode prompt", {DrivePrompt, "2\r"}, {ModePrompt, "", SIGHUP}, -1, SIGHUP, ""},
      {"Ctrl+\\ at the drive prompt", {DrivePrompt, "\x1c"}, {}, -1, SIGQUIT, ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.Name);
    PtySession session(Program, {"--virtual-clock"});
    Perform(session, c.atDrive);
    Perform(session, c.AtMode);
    JobEvent end = session.WaitEvent();
    ASSERT_EQ(end.Kind, 'E') << Visible(session.Output());
    ASSERT_TRUE(EndedAs(end, c.ExitCode, c.EndSignal));
    const std::string& out = session.Output();
    EXPECT_EQ(out.find("\x1b[0;96;40mKestrow v1.0\r\n\r\n"), 0u) << Visible(out);
    EXPECT_TRUE(EndsWith(out, std::string(c.Tail) + ResetColours)) << Visible(out);
    EXPECT_TRUE(SettingsAsBefore(session));
  }
}

TEST(TerminalProgram, CtrlZStopsWithTheTerminalRestored) {
  if (!Program) GTEST_SKIP() << "kestrow-sim is not built";
  PtySession session(Program, {"--virtual-clock"});
  ASSERT_TRUE(session.WaitFor(DrivePrompt));
  session.Type("1");
  ASSERT_TRUE(session.WaitFor(std::string(DrivePrompt) + "\x1b[0;37;40m1")) << Visible(session.Output());
  session.Type("\x1a");
  ASSERT_EQ(session.WaitEvent().Kind, 'S');
  EXPECT_TRUE(SettingsAsBefore(session));
  session.Signal(SIGCONT);
  ASSERT_EQ(session.WaitEvent().Kind, 'C');
  for (int i = 0; i < 200 && (session.Settings().c_lflag & ICANON); ++i) usleep(10000);
  EXPECT_FALSE(session.Settings().c_lflag & (ICANON | ECHO));
  // The line typed before the stop is still there: Backspace, then 2.
  session.Type(
      "\x7f"
      "2\r");
  ASSERT_TRUE(session.WaitFor("\x1b[0;97;40mSIM0002")) << Visible(session.Output());
  session.Type("3");
  JobEvent end = session.WaitEvent();
  ASSERT_EQ(end.Kind, 'E');
  EXPECT_TRUE(WIFEXITED(end.Status) && WEXITSTATUS(end.Status) == 0);
  EXPECT_TRUE(SettingsAsBefore(session));
}

// Keys from a file: the drive number is read, and the mode key read at the
// end of the input ends the program as Ctrl+Break does.
TEST(TerminalProgram, EndOfPipedInputEndsLikeCtrlBreak) {
  if (!Program) GTEST_SKIP() << "kestrow-sim is not built";
  PtySession session(Program, {"--virtual-clock"}, PtySession::Input::Pipe, "2\n");
  JobEvent end = session.WaitEvent();
  ASSERT_EQ(end.Kind, 'E');
  EXPECT_TRUE(WIFEXITED(end.Status) && WEXITSTATUS(end.Status) == 255);
  const std::string& out = session.Output();
  EXPECT_NE(out.find("\x1b[0;97;40mSIM0002"), std::string::npos) << Visible(out);
  EXPECT_TRUE(EndsWith(out, "^C\r\n\x1b[0m")) << Visible(out);
  EXPECT_TRUE(SettingsAsBefore(session));
}

// A drive whose model and serial number hold escape sequences: their
// control bytes show as blanks and the rest as glyphs, and the only escapes
// on the terminal are the console's own colour changes and the one screen
// clear of the status screen.
TEST(TerminalProgram, DriveTextNeverActsOnTheTerminal) {
  if (!Program) GTEST_SKIP() << "kestrow-sim is not built";
  char path[] = "/tmp/kestrow-terminal-XXXXXX";
  int fd = mkstemp(path);
  ASSERT_GE(fd, 0);
  const std::string machine = R"({ "channels": [ { "base": "1F0h", "drives": [ { "unit": 0,
      "model": "\u001b[2JEVIL\u001b]0;x\u0007", "serial": "\u009b6n",
      "auto_offline": { "capable": true, "enabled": false } } ] } ] })";
  ASSERT_EQ(write(fd, machine.data(), machine.size()), ssize_t(machine.size()));
  close(fd);
  PtySession session(Program, {"--virtual-clock", path});
  EXPECT_TRUE(session.WaitFor(DrivePrompt)) << Visible(session.Output());
  session.Type("1\r");
  EXPECT_TRUE(session.WaitFor(ModePrompt)) << Visible(session.Output());
  session.Type("3");
  EXPECT_EQ(session.WaitEvent().Kind, 'E');
  unlink(path);

  const std::string& out = session.Output();
  EXPECT_NE(out.find(" [2JEVIL ]0;x "), std::string::npos) << Visible(out);
  EXPECT_NE(out.find("¢6n"), std::string::npos) << Visible(out);
  // Take out every escape the console itself writes; none may be left.
  std::string rest = std::regex_replace(out, std::regex("\x1b\\[0;[39][0-7];4[0-7](;5)?m"), "");
  const std::string clear = "\x1b[2J\x1b[H";
  size_t at = rest.find(clear);
  ASSERT_NE(at, std::string::npos) << "the status screen clears the screen";
  rest.erase(at, clear.size());
  ASSERT_TRUE(EndsWith(rest, ResetColours));
  rest.erase(rest.size() - 4);
  EXPECT_EQ(rest.find('\x1b'), std::string::npos) << Visible(rest.substr(rest.find('\x1b')));
}

// The screen lost under the program: standard output a pipe that nobody
// reads any more (with SIGPIPE ignored, as some launchers leave it) or a
// full disk, the keyboard a terminal that stays open. The first write that
// fails ends the run: the terminal put back, one line on stderr, exit code
// 255, instead of a program acting on keys with nobody to see it.
TEST(TerminalProgram, AScreenThatCannotBeWrittenEndsTheRun) {
  if (!Program) GTEST_SKIP() << "kestrow-sim is not built";
  struct Case {
    const char* Name;
    bool DevFull;  // else a pipe whose reading end is closed
    const char* Reason;
  };
  const Case cases[] = {
      {"a pipe nobody reads, SIGPIPE ignored", false, "Broken pipe"},
      {"a full disk", true, "No space left on device"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.Name);
    int master = -1, keyboard = -1;
    ASSERT_EQ(openpty(&master, &keyboard, nullptr, nullptr, nullptr), 0);
    termios before{};
    tcgetattr(keyboard, &before);
    int screen[2] = {-1, -1};
    if (c.DevFull) {
      screen[1] = open("/dev/full", O_WRONLY);
    } else {
      ASSERT_EQ(pipe(screen), 0);
      close(screen[0]);
    }
    ASSERT_GE(screen[1], 0);
    int err[2];
    ASSERT_EQ(pipe(err), 0);
    const pid_t child = fork();
    if (child == 0) {
      signal(SIGPIPE, SIG_IGN);
      dup2(keyboard, 0);
      dup2(screen[1], 1);
      dup2(err[1], 2);
      close_range(3, ~0U, 0);
      execl(Program, Program, "--virtual-clock", static_cast<char*>(nullptr));
      _exit(127);
    }
    close(screen[1]);
    close(err[1]);
    int status = 0;
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    while (waitpid(child, &status, WNOHANG) == 0 && std::chrono::steady_clock::now() < deadline)
      std::this_thread::sleep_for(std::chrono::milliseconds(5));
    if (kill(child, 0) == 0) {
      kill(child, SIGKILL);
      waitpid(child, &status, 0);
      ADD_FAILURE() << "still running 10 s after its screen was lost";
    }
    std::string message;
    char buffer[512];
    ssize_t n;
    while ((n = read(err[0], buffer, sizeof buffer)) > 0) message.append(buffer, static_cast<size_t>(n));
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 255) << "wait status " << status;
    EXPECT_EQ(message, std::string("kestrow-sim: cannot write to the screen: ") + c.Reason + "; the run ends\n");
    termios after{};
    tcgetattr(keyboard, &after);
    EXPECT_TRUE(SameSettings(before, after)) << SettingsDifference(before, after);
    for (int fd : {master, keyboard, err[0]}) close(fd);
  }
}

// A port log that cannot be written whole (a full disk; here /dev/full)
// ends the run at the first failed write: the terminal put back, then one
// line on stderr, exit code 2.
TEST(TerminalProgram, PortLogThatCannotBeWrittenEndsTheRun) {
  if (!Program) GTEST_SKIP() << "kestrow-sim is not built";
  PtySession session(Program, {"--virtual-clock", "--port-log", "/dev/full"});
  JobEvent end = session.WaitEvent();
  ASSERT_EQ(end.Kind, 'E') << Visible(session.Output());
  EXPECT_TRUE(EndedAs(end, 2, 0));
  const std::string& out = session.Output();
  EXPECT_EQ(out.find("\x1b[0;96;40mKestrow v1.0\r\n\r\n"), 0u) << Visible(out);
  EXPECT_TRUE(EndsWith(out,
                       std::string(ResetColours) +
                           "kestrow-sim: /dev/full: cannot write the port log: No space left on device; the run is "
                           "stopped, its log incomplete\r\n"))
      << Visible(out);
  EXPECT_TRUE(SettingsAsBefore(session));
}
