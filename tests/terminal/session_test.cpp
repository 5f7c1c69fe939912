// A program on the terminal backend, run under a pseudo-terminal: the
// terminal is raw while it runs and exactly as it was after every way out.
#include <signal.h>
#include <sys/wait.h>
#include <termios.h>

#include <gtest/gtest.h>

#include <string>

#include "capture.h"
#include "pty_session.h"

namespace {

constexpr char Ready[] = "\x1b[0;96;40mready\r\n";
constexpr char ResetColours[] = "\x1b[0m";
constexpr char Grey[] = "\x1b[0;37;40m";  // the keys are shown in 07h

// The settings a PC keyboard and screen need: keys as pressed, nothing
// echoed, Ctrl+S and Ctrl+Q free for editing, Ctrl+C a signal, bytes out
// as written.
void ExpectRaw(const termios& t) {
  EXPECT_FALSE(t.c_lflag & ICANON);
  EXPECT_FALSE(t.c_lflag & ECHO);
  EXPECT_TRUE(t.c_lflag & ISIG);
  EXPECT_FALSE(t.c_iflag & IXON);
  EXPECT_FALSE(t.c_oflag & OPOST);
  EXPECT_EQ(t.c_cc[VMIN], 1);
  EXPECT_EQ(t.c_cc[VTIME], 0);
}

void ExpectRestored(const PtySession& session) {
  EXPECT_TRUE(SameSettings(session.SettingsBefore(), session.Settings()))
      << SettingsDifference(session.SettingsBefore(), session.Settings());
}

}  // namespace

TEST(TerminalSession, EveryWayOutRestoresTheTerminal) {
  struct Case {
    const char* name;
    const char* mode;
    int sig;              // sent once the program shows "ready", 0 none
    const char* typed;    // typed once the program shows "ready"
    int exitCode;         // -1: ended by the signal endSignal
    int endSignal;
    const char* tail;     // the output ends with this
  };
  const Case cases[] = {
      {"normal end", "exit", 0, "", 0, 0, "\x1b[0m"},
      {"return from main", "return", 0, "", 0, 0, "\x1b[0m"},
      {"key q", "keys", 0, "q", 0, 0, "[71]\x1b[0m"},
      {"Ctrl+C", "keys", 0, "\x03", 255, 0, "^C\r\n\x1b[0m"},
      {"SIGTERM", "keys", SIGTERM, "", -1, SIGTERM, "\x1b[0m"},
      {"SIGHUP", "keys", SIGHUP, "", -1, SIGHUP, "\x1b[0m"},
      {"Ctrl+\\", "keys", 0, "\x1c", -1, SIGQUIT, "\x1b[0m"},
      {"fatal error", "fatal", 0, "", 100, 0, "\x1b[0mRuntime error 100 at probe.\r\n"},
      {"abort", "abort", 0, "", -1, SIGABRT, "\x1b[0m"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    PtySession session({c.mode});
    ASSERT_TRUE(session.WaitFor(Ready)) << Visible(session.Output());
    if (std::string(c.mode) == "keys") ExpectRaw(session.Settings());
    if (c.sig) session.Signal(c.sig);
    session.Type(c.typed);
    JobEvent end = session.WaitEvent();
    ASSERT_EQ(end.kind, 'E') << Visible(session.Output());
    if (c.exitCode >= 0) {
      ASSERT_TRUE(WIFEXITED(end.status)) << "signal " << WTERMSIG(end.status);
      EXPECT_EQ(WEXITSTATUS(end.status), c.exitCode);
    } else {
      ASSERT_TRUE(WIFSIGNALED(end.status));
      EXPECT_EQ(WTERMSIG(end.status), c.endSignal);
    }
    const std::string& out = session.Output();
    std::string tail = c.tail;
    EXPECT_TRUE(out.size() >= tail.size() && out.compare(out.size() - tail.size(), tail.size(), tail) == 0)
        << Visible(out);
    EXPECT_EQ(out.find(ResetColours), out.rfind(ResetColours)) << "colours reset once: " << Visible(out);
    ExpectRestored(session);
  }
}

TEST(TerminalSession, CtrlZGivesTheTerminalBackUntilContinued) {
  PtySession session({"keys"});
  ASSERT_TRUE(session.WaitFor(Ready));
  session.Type("\x1a");
  ASSERT_EQ(session.WaitEvent().kind, 'S');
  ExpectRestored(session);
  EXPECT_TRUE(session.WaitFor(ResetColours)) << Visible(session.Output());

  session.Signal(SIGCONT);
  ASSERT_EQ(session.WaitEvent().kind, 'C');
  // The handler takes raw mode back as the job runs on.
  termios t{};
  for (int i = 0; i < 200; ++i) {
    t = session.Settings();
    if (!(t.c_lflag & ICANON)) break;
    usleep(10000);
  }
  ExpectRaw(t);
  session.Type("a");
  EXPECT_TRUE(session.WaitFor("[61]")) << Visible(session.Output());
  session.Type("q");
  JobEvent end = session.WaitEvent();
  ASSERT_EQ(end.kind, 'E');
  EXPECT_TRUE(WIFEXITED(end.status) && WEXITSTATUS(end.status) == 0);
  ExpectRestored(session);
}

// The editing keys of the number read reach the program as typed, nothing
// is echoed by the terminal, the special keys come as 00h and a scan code.
TEST(TerminalSession, KeysArriveAsAPcKeyboardDeliversThem) {
  PtySession session({"keys"});
  ASSERT_TRUE(session.WaitFor(Ready));
  session.Type("7\x13\x11\x04\x06\x01\x7f\r\x1b[A\x1bOQ\x1b[6~");
  const std::string expected = "[37][13][11][04][06][01][08][0D][00][48][00][3C][00][51]";
  ASSERT_TRUE(session.WaitFor(expected)) << Visible(session.Output());
  EXPECT_EQ(session.Output(), Ready + (Grey + expected));
  session.Type("\x1b");  // Esc alone, after the sequence wait
  EXPECT_TRUE(session.WaitFor(expected + "[1B]")) << Visible(session.Output());
  session.Type("q");
  EXPECT_EQ(session.WaitEvent().kind, 'E');
  ExpectRestored(session);
}

// Keys from a pipe, the screen on the terminal: the terminal still gets
// its output settings back, and the end of the input ends the program as
// Ctrl+Break does.
TEST(TerminalSession, PipedKeysEndLikeCtrlBreak) {
  const std::string keys = "1\n";
  PtySession session({"keys"}, &keys);
  JobEvent end = session.WaitEvent();
  ASSERT_EQ(end.kind, 'E');
  EXPECT_TRUE(WIFEXITED(end.status) && WEXITSTATUS(end.status) == 255);
  EXPECT_EQ(session.Output(), std::string(Ready) + Grey + "[31][0D]<end>^C\r\n\x1b[0m");
  ExpectRestored(session);
}
