#pragma once
// A program run on a pseudo-terminal as a shell runs a job: its own process
// group in the foreground, under a small session leader that reports when
// the job stops, continues and ends. The test keeps the terminal's slave
// side open to read its settings before, during and after.
#include <sys/types.h>
#include <termios.h>

#include <gtest/gtest.h>

#include <string>
#include <vector>

struct JobEvent {
  char Kind = 0;   // 'S' stopped, 'C' continued, 'E' ended, 0 time-out
  int Status = 0;  // the wait status when ended
};

class PtySession {
 public:
  // Where the job's standard input comes from: the terminal; the same
  // terminal opened again as /dev/tty; or a pipe holding stdinBytes (then
  // closed).
  enum class Input { Terminal, DevTty, Pipe };
  // Runs program with args.
  PtySession(const std::string& program, std::vector<std::string> args, Input input = Input::Terminal,
             const std::string& stdinBytes = "");
  ~PtySession();

  termios Settings() const;
  const termios& SettingsBefore() const { return before_; }

  void Type(const std::string& bytes);
  void Signal(int sig);

  // Reads the terminal's output until it holds text (true) or the time-out.
  bool WaitFor(const std::string& text, int timeoutMs = 5000);
  // The next event of the job; kind 0 after the time-out.
  JobEvent WaitEvent(int timeoutMs = 5000);
  const std::string& Output() const { return output_; }

 private:
  void Pump(int timeoutMs);
  void DrainOutput();

  int master_ = -1;
  int slave_ = -1;
  int events_ = -1;
  pid_t leader_ = -1;
  pid_t job_ = -1;
  termios before_{};
  std::string output_;
  std::string pendingEvents_;
};

// Equal settings field by field (flags, control characters, speeds).
bool SameSettings(const termios& a, const termios& b);
// What the differing fields are, for a failure message.
std::string SettingsDifference(const termios& a, const termios& b);

// The terminal's settings now are those found before the job started;
// otherwise the fields that differ.
testing::AssertionResult SettingsAsBefore(const PtySession& session);

// The event is the job's end, with exitCode, or, when exitCode is -1, by
// endSignal.
testing::AssertionResult EndedAs(const JobEvent& end, int exitCode, int endSignal);
