#include "programs/capture_output.h"

#include <fcntl.h>
#include <limits.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>

#include "platform/linux/console/signal_handler.h"
#include "platform/outside_text.h"

namespace {

// The signals a capture may be ended by that a handler can catch.
constexpr int CleanupSignals[] = {SIGINT, SIGTERM, SIGHUP, SIGQUIT, SIGPIPE, SIGXFSZ};

// The hidden name while it exists, for the signal handler: a plain buffer,
// set and cleared only while the signals are held back.
char HiddenPath[PATH_MAX];
volatile sig_atomic_t HiddenPathSet = 0;

// Removes the hidden file, then lets the signal end the program as it
// would have (the handler was reset on entry; the signal comes again when
// the handler returns).
void OnEndingSignal(int sig) {
  const int saved = errno;
  if (HiddenPathSet) unlink(HiddenPath);
  raise(sig);
  errno = saved;
}

// Installs the handler once, for every signal not ignored at start (nohup):
// an ignored signal stays ignored.
void InstallCleanup() {
  static bool installed = false;
  if (installed) return;
  installed = true;
  for (int sig : CleanupSignals) InstallUnlessIgnored(sig, OnEndingSignal, SA_RESETHAND);
}

sigset_t HoldCleanupSignals() {
  sigset_t held, before;
  sigemptyset(&held);
  for (int sig : CleanupSignals) sigaddset(&held, sig);
  sigprocmask(SIG_BLOCK, &held, &before);
  return before;
}

void ReleaseCleanupSignals(const sigset_t& before) { sigprocmask(SIG_SETMASK, &before, nullptr); }

bool Fits(const std::string& path) { return path.size() < sizeof HiddenPath; }

void ForgetHiddenName() {
  const sigset_t before = HoldCleanupSignals();
  HiddenPathSet = 0;
  ReleaseCleanupSignals(before);
}

// A file with no name in folder, or -1 (errno set). Only where the name can
// be given later through /proc/self/fd.
int OpenUnnamed(const std::string& folder) {
  if (access("/proc/self/fd", F_OK) != 0) {
    errno = EOPNOTSUPP;
    return -1;
  }
  // Readable and writable as a new file would be (the mask applies):
  // kestrow-replay opens it for reading and writing.
  return open(folder.c_str(), O_TMPFILE | O_WRONLY | O_CLOEXEC, 0666);
}

// A file under a hidden name in folder, the name kept for the handler.
int OpenNamed(const std::string& folder, const std::string& baseName) {
  const std::string pattern = folder + "/." + baseName + ".XXXXXX";
  if (!Fits(pattern)) {
    errno = ENAMETOOLONG;
    return -1;
  }
  InstallCleanup();
  const sigset_t before = HoldCleanupSignals();
  std::memcpy(HiddenPath, pattern.c_str(), pattern.size() + 1);
  const int fd = mkstemp(HiddenPath);
  HiddenPathSet = fd >= 0;
  const int err = errno;
  ReleaseCleanupSignals(before);
  if (fd < 0) {
    errno = err;
    return -1;
  }
  mode_t mask = umask(0);
  umask(mask);
  if (fchmod(fd, 0666 & ~mask) != 0) {
    const int chmodErr = errno;
    close(fd);
    unlink(HiddenPath);
    ForgetHiddenName();
    errno = chmodErr;
    return -1;
  }
  return fd;
}

// Gives the unnamed file of fd the name path; fails with EEXIST when path
// exists.
int LinkUnnamed(int fd, const std::string& path) {
  char procPath[32];
  std::snprintf(procPath, sizeof procPath, "/proc/self/fd/%d", fd);
  return linkat(AT_FDCWD, procPath, AT_FDCWD, path.c_str(), AT_SYMLINK_FOLLOW);
}

std::string NotPlaced(const std::string& path, int err) {
  if (err == EEXIST)
    return EscapedText(path) + " appeared while capturing; nothing replaced (give --force to replace it)";
  return "cannot put the file in place as " + EscapedText(path) + ": " + std::strerror(err);
}

// A rename needs a name to take: the unnamed file first gets a hidden one
// beside path (kept for the handler), which then replaces path.
bool ReplaceWithUnnamed(const CaptureOutput& file, const std::string& path, std::string& error) {
  InstallCleanup();
  for (unsigned attempt = 0; attempt < 100; ++attempt) {
    char suffix[32];
    std::snprintf(suffix, sizeof suffix, ".%d.%u", static_cast<int>(getpid()), attempt);
    const std::string hidden = file.Folder + "/." + file.BaseName + suffix;
    if (!Fits(hidden)) break;
    const sigset_t before = HoldCleanupSignals();
    std::memcpy(HiddenPath, hidden.c_str(), hidden.size() + 1);
    const bool linked = LinkUnnamed(file.Fd, hidden) == 0;
    const int err = errno;
    HiddenPathSet = linked;
    ReleaseCleanupSignals(before);
    if (!linked && err == EEXIST) continue;
    if (!linked) {
      error = NotPlaced(path, err);
      return false;
    }
    const bool renamed = rename(hidden.c_str(), path.c_str()) == 0;
    const int renameErr = errno;
    if (!renamed) unlink(hidden.c_str());
    ForgetHiddenName();
    if (!renamed) error = NotPlaced(path, renameErr);
    return renamed;
  }
  error = "cannot put the file in place as " + EscapedText(path) + ": no free temporary name beside it";
  return false;
}

bool PlaceUnnamed(const CaptureOutput& file, const std::string& path, bool replace, std::string& error) {
  if (replace) return ReplaceWithUnnamed(file, path, error);
  if (LinkUnnamed(file.Fd, path) == 0) return true;
  error = NotPlaced(path, errno);
  return false;
}

// Puts the hidden file in place as path. Without replace only if path
// still does not exist: a hard link cannot replace a file; where the file
// system has no hard links, a last look and a rename.
bool PlaceNamed(const std::string& path, bool replace, std::string& error) {
  if (replace) {
    if (rename(HiddenPath, path.c_str()) == 0) {
      ForgetHiddenName();
      return true;
    }
    error = NotPlaced(path, errno);
    return false;
  }
  if (link(HiddenPath, path.c_str()) == 0) return true;
  const int err = errno;
  struct stat st;
  if ((err == EPERM || err == ENOTSUP || err == EXDEV) && lstat(path.c_str(), &st) != 0 && errno == ENOENT &&
      rename(HiddenPath, path.c_str()) == 0) {
    ForgetHiddenName();
    return true;
  }
  error = NotPlaced(path, err);
  return false;
}

}  // namespace

bool CaptureOutputOpen(const std::string& folder, const std::string& baseName, CaptureOutput& file,
                       std::string& error) {
  file = CaptureOutput{};
  file.Folder = folder;
  file.BaseName = baseName;
  file.Fd = OpenUnnamed(folder);
  // EOPNOTSUPP: the file system has no unnamed files; EISDIR: the kernel
  // is older than O_TMPFILE.
  if (file.Fd < 0 && (errno == EOPNOTSUPP || errno == EISDIR || errno == EINVAL)) {
    file.Named = true;
    file.Fd = OpenNamed(folder, baseName);
  }
  if (file.Fd >= 0) return true;
  error = "cannot create a temporary file in " + EscapedText(folder) + ": " + std::strerror(errno);
  return false;
}

// The unnamed file can only be given its name while it is open; its data
// is synced, so closing it has nothing left to fail on.
bool CaptureOutputPlace(CaptureOutput& file, const std::string& path, bool replace, std::string& error) {
  bool placed;
  if (file.Named) {
    const bool closed = close(file.Fd) == 0;
    const int err = errno;
    file.Fd = -1;
    placed = closed && PlaceNamed(path, replace, error);
    if (!closed) error = "cannot write " + EscapedText(path) + ": " + std::strerror(err) + "; nothing written";
  } else {
    placed = PlaceUnnamed(file, path, replace, error);
  }
  CaptureOutputDiscard(file);
  return placed;
}

void CaptureOutputDiscard(CaptureOutput& file) {
  if (file.Fd >= 0) close(file.Fd);
  file.Fd = -1;
  if (file.Named) {
    const sigset_t before = HoldCleanupSignals();
    if (HiddenPathSet) unlink(HiddenPath);
    HiddenPathSet = 0;
    ReleaseCleanupSignals(before);
  }
}
