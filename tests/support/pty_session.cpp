/*
 * Two forks give the job a terminal of its own: the constructor starts a leader, which starts the
 * job and sends first its pid, then one record per change of state, down a pipe. From then on Pump
 * gathers the terminal's output in output_ and the records in pendingEvents_, while WaitFor and
 * WaitEvent call it until their buffer holds enough or a deadline passes. The settings are read
 * before the first fork, so that SettingsAsBefore has something to compare with.
 */
#include "support/pty_session.h"

#include <fcntl.h>
#include <poll.h>
#include <pty.h>
#include <signal.h>
#include <sys/ioctl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstring>

namespace {

// A write may take only part of the bytes, hence the loop. An interrupted call is repeated; any
// other error drops the rest without telling the caller.
void WriteAll(int fd, const void* data, size_t count) {
  const char* p = static_cast<const char*>(data);
  while (count > 0) {
    ssize_t n = write(fd, p, count);
    if (n < 0) {
      if (errno == EINTR) continue;
      return;
    }
    p += n;
    count -= static_cast<size_t>(n);
  }
}

// The job: its own process group, the terminal's foreground.
[[noreturn]] void RunJob(int slave, int stdinFd, bool devTty, const std::vector<std::string>& args) {
  // args[0] is the program.
  setpgid(0, 0);
  // Setting the foreground group from a background one raises SIGTTOU, which would stop the job
  // here, so it is blocked around tcsetpgrp.
  sigset_t ttou, old;
  sigemptyset(&ttou);
  sigaddset(&ttou, SIGTTOU);
  sigprocmask(SIG_BLOCK, &ttou, &old);
  tcsetpgrp(slave, getpid());
  // The signal mask survives execv: without this the program would start with SIGTTOU blocked.
  sigset_t none;
  sigemptyset(&none);
  sigprocmask(SIG_SETMASK, &none, nullptr);
  // Opens the controlling terminal, which the leader took before it forked.
  if (devTty) stdinFd = open("/dev/tty", O_RDWR);
  dup2(stdinFd >= 0 ? stdinFd : slave, 0);
  dup2(slave, 1);
  dup2(slave, 2);
  // The program keeps descriptors 0 to 2 alone; a leftover copy of the events pipe would hide the
  // leader's end from the test.
  close_range(3, ~0U, 0);
  std::vector<char*> argv;
  for (const std::string& a : args) argv.push_back(const_cast<char*>(a.c_str()));
  argv.push_back(nullptr);
  execv(argv[0], argv.data());
  // Reached when execv fails; the test then sees an ordinary end with exit code 127.
  _exit(127);
}

// The session leader: starts the job, then reports its stops, continues
// and end on the events pipe.
[[noreturn]] void RunLeader(int slave, int stdinFd, bool devTty, int events, const std::vector<std::string>& args) {
  // TIOCSCTTY needs a session leader that has no terminal yet, so setsid comes first.
  setsid();
  ioctl(slave, TIOCSCTTY, 0);
  pid_t job = fork();
  if (job == 0) RunJob(slave, stdinFd, devTty, args);
  // RunJob makes the same call, so the group exists whichever process runs first.
  setpgid(job, job);
  WriteAll(events, &job, sizeof job);
  for (;;) {
    int status = 0;
    if (waitpid(job, &status, WUNTRACED | WCONTINUED) < 0) {
      if (errno == EINTR) continue;
      _exit(1);
    }
    // What is neither a stop nor a continue is an end, by exit or by signal. The raw status goes
    // along for EndedAs to take apart.
    char kind = WIFSTOPPED(status) ? 'S' : WIFCONTINUED(status) ? 'C' : 'E';
    char record[1 + sizeof status];
    record[0] = kind;
    std::memcpy(record + 1, &status, sizeof status);
    WriteAll(events, record, sizeof record);
    if (kind == 'E') _exit(0);
  }
}

}  // namespace

PtySession::PtySession(const std::string& program, std::vector<std::string> args, Input input,
                       const std::string& stdinBytes) {
  args.insert(args.begin(), program);
  winsize size{};
  size.ws_row = 25;
  size.ws_col = 80;
  if (openpty(&master_, &slave_, nullptr, nullptr, &size) != 0) return;
  tcgetattr(slave_, &before_);
  int stdinPipe[2] = {-1, -1};
  if (input == Input::Pipe) {
    if (pipe(stdinPipe) != 0) return;
    // No reader exists yet, so the bytes must fit in the pipe's buffer or this call blocks.
    // Closing the write end gives the job end of file after them.
    WriteAll(stdinPipe[1], stdinBytes.data(), stdinBytes.size());
    close(stdinPipe[1]);
  }
  int events[2];
  if (pipe(events) != 0) return;
  leader_ = fork();
  if (leader_ == 0) {
    close(master_);
    close(events[0]);
    RunLeader(slave_, stdinPipe[0], input == Input::DevTty, events[1], args);
  }
  // With this copy closed, a read returns 0 once the leader is gone.
  close(events[1]);
  if (stdinPipe[0] >= 0) close(stdinPipe[0]);
  events_ = events[0];
  // Pump reads both descriptors until they are empty, which would block at the end if they were
  // not non-blocking.
  fcntl(master_, F_SETFL, O_NONBLOCK);
  fcntl(events_, F_SETFL, O_NONBLOCK);
  while (pendingEvents_.size() < sizeof job_) {
    pollfd p{events_, POLLIN, 0};
    if (poll(&p, 1, 5000) <= 0) return;
    char buffer[64];
    ssize_t n = read(events_, buffer, sizeof buffer);
    if (n <= 0) return;
    pendingEvents_.append(buffer, static_cast<size_t>(n));
  }
  std::memcpy(&job_, pendingEvents_.data(), sizeof job_);
  // Bytes after the pid stay for WaitEvent: if the 4-byte pid and a 5-byte record come in one read
  // of 9, the record remains.
  pendingEvents_.erase(0, sizeof job_);
}

// SIGKILL ends a stopped job too. The leader is this process's child and is reaped here; ids still
// at -1 after a failed start are skipped.
PtySession::~PtySession() {
  if (job_ > 0) kill(job_, SIGKILL);
  if (leader_ > 0) {
    kill(leader_, SIGKILL);
    waitpid(leader_, nullptr, 0);
  }
  for (int fd : {master_, slave_, events_})
    if (fd >= 0) close(fd);
}

termios PtySession::Settings() const {
  termios t{};
  tcgetattr(slave_, &t);
  return t;
}

void PtySession::Type(const std::string& bytes) { WriteAll(master_, bytes.data(), bytes.size()); }

void PtySession::Signal(int sig) { kill(job_, sig); }

void PtySession::Pump(int timeoutMs) {
  pollfd p[2] = {{master_, POLLIN, 0}, {events_, POLLIN, 0}};
  if (poll(p, 2, timeoutMs) <= 0) return;
  char buffer[4096];
  ssize_t n;
  while ((n = read(master_, buffer, sizeof buffer)) > 0) output_.append(buffer, static_cast<size_t>(n));
  while ((n = read(events_, buffer, sizeof buffer)) > 0) pendingEvents_.append(buffer, static_cast<size_t>(n));
}

// Searches all output since the start, so text that came before the call counts and returns at
// once.
bool PtySession::WaitFor(const std::string& text, int timeoutMs) {
  auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
  while (output_.find(text) == std::string::npos) {
    auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
    if (left.count() <= 0) return false;
    Pump(static_cast<int>(left.count()));
  }
  return true;
}

JobEvent PtySession::WaitEvent(int timeoutMs) {
  constexpr size_t recordSize = 1 + sizeof(int);
  auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
  // A record cut short by the time-out stays in the buffer, and the next call completes it.
  while (pendingEvents_.size() < recordSize) {
    auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
    if (left.count() <= 0) return {};
    Pump(static_cast<int>(left.count()));
  }
  JobEvent event;
  event.Kind = pendingEvents_[0];
  std::memcpy(&event.Status, pendingEvents_.data() + 1, sizeof event.Status);
  pendingEvents_.erase(0, recordSize);
  // Output() is thus filled up before the caller sees the end.
  if (event.Kind == 'E') DrainOutput();
  return event;
}

// What the job wrote may still be on its way through the terminal when its
// end is reported. A mark written to the slave side travels behind it on the
// same queue: once the mark is read, everything before it is in.
void PtySession::DrainOutput() {
  static const std::string mark = "[pty drained]";
  // The search starts here, so the same text printed earlier by the job is not taken for the mark.
  const size_t from = output_.size();
  WriteAll(slave_, mark.data(), mark.size());
  auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(5);
  size_t at;
  while ((at = output_.find(mark, from)) == std::string::npos) {
    auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
    if (left.count() <= 0) return;
    Pump(static_cast<int>(left.count()));
  }
  output_.erase(at, mark.size());
}

bool SameSettings(const termios& a, const termios& b) { return SettingsDifference(a, b).empty(); }

// Builds one entry per differing field, flags in octal: c_lflag 10 against 2 gives "c_lflag 012 ->
// 02; ". An empty result means equal, which SameSettings relies on.
std::string SettingsDifference(const termios& a, const termios& b) {
  std::string d;
  char line[96];
  auto flag = [&](const char* name, tcflag_t x, tcflag_t y) {
    if (x != y) {
      std::snprintf(line, sizeof line, "%s %#o -> %#o; ", name, x, y);
      d += line;
    }
  };
  flag("c_iflag", a.c_iflag, b.c_iflag);
  flag("c_oflag", a.c_oflag, b.c_oflag);
  flag("c_cflag", a.c_cflag, b.c_cflag);
  flag("c_lflag", a.c_lflag, b.c_lflag);
  for (int i = 0; i < NCCS; ++i)
    if (a.c_cc[i] != b.c_cc[i]) {
      std::snprintf(line, sizeof line, "c_cc[%d] %d -> %d; ", i, a.c_cc[i], b.c_cc[i]);
      d += line;
    }
  if (cfgetispeed(&a) != cfgetispeed(&b) || cfgetospeed(&a) != cfgetospeed(&b)) d += "speed; ";
  return d;
}

testing::AssertionResult SettingsAsBefore(const PtySession& session) {
  const std::string difference = SettingsDifference(session.SettingsBefore(), session.Settings());
  if (difference.empty()) return testing::AssertionSuccess();
  return testing::AssertionFailure() << "the terminal's settings changed: " << difference;
}

testing::AssertionResult EndedAs(const JobEvent& end, int exitCode, int endSignal) {
  if (end.Kind != 'E') return testing::AssertionFailure() << "the job did not end (event '" << end.Kind << "')";
  // An exit code of 0 or more selects the exit check, a negative one the signal check.
  if (exitCode >= 0) {
    if (!WIFEXITED(end.Status)) return testing::AssertionFailure() << "ended by signal " << WTERMSIG(end.Status);
    if (WEXITSTATUS(end.Status) != exitCode)
      return testing::AssertionFailure() << "exit code " << WEXITSTATUS(end.Status) << ", expected " << exitCode;
    return testing::AssertionSuccess();
  }
  if (!WIFSIGNALED(end.Status)) return testing::AssertionFailure() << "not ended by a signal";
  if (WTERMSIG(end.Status) != endSignal)
    return testing::AssertionFailure() << "ended by signal " << WTERMSIG(end.Status) << ", expected " << endSignal;
  return testing::AssertionSuccess();
}
