#include "platform/linux/run_lock/run_lock.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "platform/linux/write_all.h"
#include "platform/outside_text.h"
#include "platform/process.h"

namespace {

// The mode distributions give /run/lock: anyone may make a lock file there,
// and only its owner remove it.
constexpr mode_t LockFolderMode = 01777;
constexpr mode_t UpperFolderMode = 0755;
constexpr mode_t LockFileMode = 0644;

std::string Folder(const std::string& path) {
  const size_t slash = path.rfind('/');
  if (slash == std::string::npos) return ".";
  return slash == 0 ? "/" : path.substr(0, slash);
}

// Makes folder with mode, and the folders above it that are missing; true
// when it is there (made here, by another run at the same time, or before).
bool MakeFolder(const std::string& folder, mode_t mode) {
  struct stat st;
  if (stat(folder.c_str(), &st) == 0) {
    if (S_ISDIR(st.st_mode)) return true;
    errno = ENOTDIR;
    return false;
  }
  if (errno != ENOENT) return false;
  const std::string upper = Folder(folder);
  if (upper != folder && !MakeFolder(upper, UpperFolderMode)) return false;
  if (mkdir(folder.c_str(), mode) == 0) return chmod(folder.c_str(), mode) == 0;  // past the umask
  return errno == EEXIST;
}

// The lock file opened: as it is, or made. Opened without O_CREAT first:
// in a folder of mode 1777 the kernel refuses O_CREAT on a file that
// another user made (fs.protected_regular), root included.
int OpenLockFile(const std::string& path) {
  const int flags = O_RDONLY | O_CLOEXEC | O_NOFOLLOW;
  const int fd = open(path.c_str(), flags);
  if (fd >= 0 || errno != ENOENT) return fd;
  return open(path.c_str(), flags | O_CREAT, LockFileMode);
}

std::string Cannot(const std::string& what, const std::string& path, int err) {
  std::string line = "cannot " + what + " " + EscapedText(path) + ": " + std::strerror(err);
  if ((err == EACCES || err == EPERM) && geteuid() != 0) line += " (run as root)";
  return line;
}

}  // namespace

RunLockResult TryRunLock(const std::string& path, std::string& reason) {
  int fd = OpenLockFile(path);
  if (fd < 0 && errno == ENOENT) {
    const std::string folder = Folder(path);
    if (!MakeFolder(folder, LockFolderMode)) {
      reason = Cannot("make the folder " + EscapedText(folder) + " for the lock", path, errno);
      return RunLockResult::Refused;
    }
    fd = OpenLockFile(path);
  }
  if (fd < 0) {
    reason = Cannot("open the lock", path, errno);
    return RunLockResult::Refused;
  }
  int taken;
  while ((taken = flock(fd, LOCK_EX | LOCK_NB)) != 0 && errno == EINTR) {}
  if (taken == 0) return RunLockResult::Taken;  // fd stays open while the process runs
  const int err = errno;
  close(fd);
  if (err == EWOULDBLOCK) return RunLockResult::Held;
  reason = Cannot("take the lock", path, err);
  return RunLockResult::Refused;
}

void TakeRunLock() {
  std::string reason;
  switch (TryRunLock(RunLockPath, reason)) {
    case RunLockResult::Taken: return;
    case RunLockResult::Refused: ProcessRefuse(reason.c_str());
    case RunLockResult::Held: break;
  }
  const std::string line = std::string(ProgramName) + ": another Kestrow run holds the lock " + RunLockPath +
                           "; start this one when that run has ended\n";
  WriteAll(STDERR_FILENO, line.data(), line.size());
  ProcessExit(ExitRunLockHeld);
}
