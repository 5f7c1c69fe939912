// A small program on the terminal backend under a pseudo-terminal: the
// ways out the program cannot be made to take, and the keys as read.
#include <fcntl.h>
#include <signal.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <chrono>
#include <string>
#include <thread>

#include "capture.h"
#include "support/pty_session.h"

namespace {

constexpr char Ready[] = "\x1b[0;96;40mready\r\n";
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

}  // namespace

// The ways out that the program itself is not made to take in a test
// (kestrow-sim shows the others): the terminal is as it was after each.
TEST(TerminalSession, EveryOtherWayOutRestoresTheTerminal) {
  struct Case {
    const char* Name;
    const char* Mode;
    int ExitCode;  // -1: ended by the signal endSignal
    int EndSignal;
    const char* Tail;  // the output ends with this
  };
  const Case cases[] = {
      {"exit straight after output", "exit", 0, 0, "\x1b[0m"},
      {"return from main", "return", 0, 0, "\x1b[0m"},
      {"error line on stderr", "fatal", 100, 0, "\x1b[0mRuntime error 100 at probe.\r\n"},
      {"abort", "abort", -1, SIGABRT, "\x1b[0m"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.Name);
    PtySession session(TERMINAL_PROBE, {c.Mode});
    JobEvent end = session.WaitEvent();
    ASSERT_EQ(end.Kind, 'E') << Visible(session.Output());
    ASSERT_TRUE(EndedAs(end, c.ExitCode, c.EndSignal));
    const std::string& out = session.Output();
    std::string expected = std::string(Ready) + c.Tail;
    EXPECT_EQ(Visible(out), Visible(expected));
    EXPECT_TRUE(SettingsAsBefore(session));
  }
}

// The editing keys of the number read reach the program as typed, nothing
// is echoed by the terminal, the special keys come as 00h and a scan code;
// also when the keyboard is the same terminal opened under another name.
TEST(TerminalSession, KeysArriveAsAPcKeyboardDeliversThem) {
  for (PtySession::Input input : {PtySession::Input::Terminal, PtySession::Input::DevTty}) {
    SCOPED_TRACE(input == PtySession::Input::Terminal ? "standard input the terminal" : "standard input /dev/tty");
    PtySession session(TERMINAL_PROBE, {"keys"}, input);
    ASSERT_TRUE(session.WaitFor(Ready));
    ExpectRaw(session.Settings());
    session.Type("7\x13\x11\x04\x06\x01\x7f\r\x1b[A\x1bOQ\x1b[6~");
    const std::string expected = "[37][13][11][04][06][01][08][0D][00][48][00][3C][00][51]";
    ASSERT_TRUE(session.WaitFor(expected)) << Visible(session.Output());
    EXPECT_EQ(session.Output(), Ready + (Grey + expected));
    session.Type("\x1b");  // Esc alone, after the sequence wait
    EXPECT_TRUE(session.WaitFor(expected + "[1B]")) << Visible(session.Output());
    session.Type("q");
    EXPECT_EQ(session.WaitEvent().Kind, 'E');
    EXPECT_TRUE(SettingsAsBefore(session));
  }
}

// A signal that ends the program between the terminal's two settings
// changes (the keyboard's, then the screen's), as raw mode is taken at start
// or again after Ctrl+Z: the terminal is put back all the same.
TEST(TerminalSession, ASignalInsideTheSwitchToRawModeStillRestores) {
  struct Case {
    const char* Name;
    int Change;  // 1 and 2 take raw mode, 3 and 4 give it back at Ctrl+Z, 5 and 6 take it again
    int Sig;
  };
  const Case cases[] = {
      {"SIGTERM as raw mode is first taken", 1, SIGTERM},
      {"SIGHUP as raw mode is first taken", 1, SIGHUP},
      {"SIGTERM as raw mode is taken again after Ctrl+Z", 5, SIGTERM},
      {"SIGQUIT as raw mode is taken again after Ctrl+Z", 5, SIGQUIT},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.Name);
    PtySession session(TERMINAL_PROBE, {"keys", std::to_string(c.Change), std::to_string(c.Sig)});
    if (c.Change > 2) {
      ASSERT_TRUE(session.WaitFor(Ready)) << Visible(session.Output());
      session.Type("\x1a");
      ASSERT_EQ(session.WaitEvent().Kind, 'S');
      session.Signal(SIGCONT);
    }
    JobEvent end = session.WaitEvent();
    if (end.Kind == 'C') end = session.WaitEvent();
    ASSERT_EQ(end.Kind, 'E') << Visible(session.Output());
    EXPECT_TRUE(EndedAs(end, -1, c.Sig));
    EXPECT_TRUE(SettingsAsBefore(session));
  }
}

// A screen left non-blocking by whoever shares it, and full: the program
// waits until it takes more, and nothing is lost. Here a pipe of one page
// that is read only after a pause, and 8 KB of keys echoed into it.
TEST(TerminalSession, AFullNonBlockingScreenIsWaitedFor) {
  constexpr int keyCount = 2000;
  char keysPath[] = "/tmp/kestrow-keys-XXXXXX";
  const int keys = mkstemp(keysPath);
  ASSERT_GE(keys, 0);
  const std::string typed = std::string(keyCount, 'a') + "q";
  ASSERT_EQ(write(keys, typed.data(), typed.size()), ssize_t(typed.size()));
  lseek(keys, 0, SEEK_SET);
  unlink(keysPath);
  int screen[2];
  ASSERT_EQ(pipe(screen), 0);
  fcntl(screen[1], F_SETPIPE_SZ, 4096);
  fcntl(screen[1], F_SETFL, O_NONBLOCK);
  const pid_t child = fork();
  if (child == 0) {
    dup2(keys, 0);
    dup2(screen[1], 1);
    close_range(3, ~0U, 0);
    execl(TERMINAL_PROBE, TERMINAL_PROBE, "keys", static_cast<char*>(nullptr));
    _exit(127);
  }
  close(keys);
  close(screen[1]);
  std::this_thread::sleep_for(std::chrono::milliseconds(300));
  std::string out;
  char buffer[4096];
  ssize_t n;
  while ((n = read(screen[0], buffer, sizeof buffer)) > 0) out.append(buffer, static_cast<size_t>(n));
  close(screen[0]);
  int status = 0;
  waitpid(child, &status, 0);
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << "wait status " << status;
  // Plain text wraps at 80 columns with a line end.
  std::string text;
  for (size_t i = 0; i < out.size(); ++i) {
    if (out.compare(i, 2, "\r\n") == 0) {
      ++i;
      continue;
    }
    text += out[i];
  }
  std::string expected = "ready";
  for (int i = 0; i < keyCount; ++i) expected += "[61]";
  expected += "[71]";
  EXPECT_EQ(text.size(), expected.size());
  EXPECT_TRUE(text == expected) << Visible(text.substr(0, 200));
}
