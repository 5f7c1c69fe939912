// Raw mode on the terminal and putting it back on every way out.
#include "platform/linux/console/terminal.h"

#include <signal.h>
#include <termios.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "platform/linux/console/signal_handler.h"
#include "platform/linux/console/terminal_state.h"
#include "platform/linux/write_all.h"
#include "platform/process.h"

TerminalState Terminal;
std::atomic<bool> BreakNoted{false};
std::atomic<bool> BreakKeyPending{false};

namespace {

constexpr char ResetColours[] = "\x1b[0m";

// The exit code when the screen can no longer be written: the same as when
// the keyboard's input has ended, the other half of a lost terminal.
constexpr uint8_t ExitScreenLost = 255;

// The signals whose handlers change the terminal's settings are held back
// while the settings change, so that none finds them half changed and skips
// putting them back. Returns the mask to put back after.
sigset_t HoldSettingsSignals() {
  sigset_t held, before;
  sigemptyset(&held);
  for (int sig : {SIGTERM, SIGHUP, SIGQUIT, SIGPIPE, SIGABRT, SIGTSTP, SIGCONT}) sigaddset(&held, sig);
  pthread_sigmask(SIG_BLOCK, &held, &before);
  return before;
}

void ReleaseSettingsSignals(const sigset_t& before) { pthread_sigmask(SIG_SETMASK, &before, nullptr); }

// The PC keyboard's view: every key as it is pressed, nothing echoed, no
// flow control (Ctrl+S and Ctrl+Q are editing keys), Ctrl+C, Ctrl+Z and
// Ctrl+\ still signals.
termios RawInput(termios t) {
  t.c_lflag &= ~(ICANON | ECHO | ECHOE | ECHOK | ECHONL | IEXTEN);
  t.c_lflag |= ISIG;
  t.c_iflag &= ~(IXON | ICRNL | INLCR | IGNCR | ISTRIP);
  t.c_cc[VMIN] = 1;
  t.c_cc[VTIME] = 0;
  return t;
}

// The PC screen's view: a line feed moves down only, a carriage return to
// the first column; nothing is added to the bytes written.
termios RawOutput(termios t) {
  t.c_oflag &= ~OPOST;
  return t;
}

bool InForeground(int fd) { return tcgetpgrp(fd) == getpgrp(); }

// Input and output are usually one terminal: the output's change is made
// on top of what the input's left, so either order and either case works.
// Raw counts as in force from before the first change: putting back the
// settings found at start is right whether the change was made or not.
void EnterRaw() {
  const sigset_t before = HoldSettingsSignals();
  TerminalState& s = Terminal;
  s.RawActive = true;
  if (s.InputIsTerminal) {
    termios t = RawInput(s.SavedInput);
    tcsetattr(s.InputFd, TCSADRAIN, &t);
  }
  termios t{};
  if (s.OutputIsTerminal && tcgetattr(s.OutputFd, &t) == 0) {
    t = RawOutput(t);
    tcsetattr(s.OutputFd, TCSADRAIN, &t);
  }
  ReleaseSettingsSignals(before);
}

// Gives the terminal back: default colours, the settings found at start.
void LeaveRaw() {
  const sigset_t before = HoldSettingsSignals();
  TerminalState& s = Terminal;
  if (s.ColourUsed.exchange(false)) {
    WriteAll(s.OutputFd, ResetColours, sizeof ResetColours - 1);
    s.LastAttribute = -1;
  }
  if (s.RawActive.exchange(false)) {
    if (s.InputIsTerminal) tcsetattr(s.InputFd, TCSADRAIN, &s.SavedInput);
    if (s.OutputIsTerminal) tcsetattr(s.OutputFd, TCSADRAIN, &s.SavedOutput);
  }
  ReleaseSettingsSignals(before);
}

void OnInterrupt(int) {
  BreakNoted = true;
  BreakKeyPending = true;
}

// A signal that ends the program: put the terminal back, then let the
// signal do what it would have done (the handler was reset on entry).
void OnFatal(int sig) {
  int saved = errno;
  LeaveRaw();
  raise(sig);
  errno = saved;
}

// Raw mode again after a stop, once we are the terminal's foreground job
// (a job continued in the background waits for the next SIGCONT).
void ResumeRaw() {
  TerminalState& s = Terminal;
  if (!s.RawWanted || !(s.InputIsTerminal || s.OutputIsTerminal)) return;
  if (InForeground(s.InputIsTerminal ? s.InputFd : s.OutputFd)) EnterRaw();
}

void OnContinue(int) {
  int saved = errno;
  ResumeRaw();
  errno = saved;
}

// Ctrl+Z: the shell gets its terminal back while we are stopped.
void OnStop(int) {
  int saved = errno;
  LeaveRaw();
  signal(SIGTSTP, SIG_DFL);
  sigset_t set;
  sigemptyset(&set);
  sigaddset(&set, SIGTSTP);
  sigprocmask(SIG_UNBLOCK, &set, nullptr);
  raise(SIGTSTP);
  // Continued, and the SIGCONT handler has taken raw mode again; or the
  // stop was refused (an orphaned job), and nobody else will.
  if (!Terminal.RawActive) ResumeRaw();
  struct sigaction again {};
  again.sa_handler = OnStop;
  sigemptyset(&again.sa_mask);
  sigaction(SIGTSTP, &again, nullptr);
  errno = saved;
}

void InstallHandlers() {
  static bool installed = false;
  if (installed) return;
  installed = true;
  // No SA_RESTART: a read waiting for a key returns to hand out the break.
  InstallUnlessIgnored(SIGINT, OnInterrupt, 0);
  for (int sig : {SIGTERM, SIGHUP, SIGQUIT, SIGPIPE, SIGABRT, SIGSEGV, SIGBUS, SIGFPE, SIGILL})
    InstallUnlessIgnored(sig, OnFatal, SA_RESETHAND | SA_NODEFER);
  InstallUnlessIgnored(SIGTSTP, OnStop, 0);
  InstallUnlessIgnored(SIGCONT, OnContinue, SA_RESTART);
  std::atexit(TerminalRestore);
}

}  // namespace

void TerminalStart() {
  TerminalState& s = Terminal;
  if (!s.Started) {
    s.Started = true;
    s.InputIsTerminal = tcgetattr(s.InputFd, &s.SavedInput) == 0;
    s.OutputIsTerminal = tcgetattr(s.OutputFd, &s.SavedOutput) == 0;
    InstallHandlers();
  }
  if (!s.RawWanted) {
    s.RawWanted = true;
    EnterRaw();
  }
}

// A screen that cannot be written (a closed pipe whose SIGPIPE is ignored,
// a terminal that hung up, a full disk) ends the run: nobody sees what the
// program would go on to do.
void TerminalWrite(const char* bytes, size_t count) {
  if (WriteAll(Terminal.OutputFd, bytes, count)) return;
  const int error = errno;
  TerminalRestore();
  std::fprintf(stderr, "%s: cannot write to the screen: %s; the run ends\n", ProgramName, std::strerror(error));
  ProcessExit(ExitScreenLost);
}

void TerminalRestore() {
  Terminal.RawWanted = false;
  LeaveRaw();
}

void TerminalAttach(int inputFd, int outputFd) {
  TerminalRestore();
  Terminal.InputFd = inputFd;
  Terminal.OutputFd = outputFd;
  Terminal.Started = false;
  Terminal.Column = 0;
  Terminal.LastAttribute = -1;
  BreakNoted = false;
  BreakKeyPending = false;
  KeyboardReset();
}
