// The run lock on files of a test folder: held by another process, taken
// for the rest of the process, its folders made when the system has none,
// and refused, with the reason, where it cannot be a lock file of its own.
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>

#include "platform/linux/run_lock/run_lock.h"
#include "support/spawn.h"

namespace {

namespace fs = std::filesystem;

// TryRunLock's result in a child process, which ends with it.
RunLockResult InAChild(const std::string& path) {
  const pid_t child = fork();
  if (child == 0) {
    std::string reason;
    _exit(static_cast<int>(TryRunLock(path, reason)));
  }
  int status = 0;
  waitpid(child, &status, 0);
  return static_cast<RunLockResult>(WEXITSTATUS(status));
}

mode_t ModeOf(const fs::path& path) {
  struct stat st {};
  lstat(path.c_str(), &st);
  return st.st_mode;
}

TEST(RunLock, HeldByAnotherProcessThenTakenForTheRestOfTheProcess) {
  TempFolder folder;
  const std::string path = (folder.path() / "kestrow.lock").string();
  // Another run: the file open and locked in a process of its own.
  const int other = open(path.c_str(), O_RDONLY | O_CREAT, 0644);
  ASSERT_GE(other, 0);
  ASSERT_EQ(flock(other, LOCK_EX), 0);
  EXPECT_EQ(InAChild(path), RunLockResult::Held);
  close(other);

  std::string reason;
  ASSERT_EQ(TryRunLock(path, reason), RunLockResult::Taken) << reason;
  EXPECT_EQ(InAChild(path), RunLockResult::Held);
  const int after = open(path.c_str(), O_RDONLY);
  EXPECT_EQ(flock(after, LOCK_EX | LOCK_NB), -1);
  EXPECT_EQ(errno, EWOULDBLOCK);
  close(after);
}

// A system without /run (a rescue system, an initramfs): the folders are
// made, the lock's own as distributions make /run/lock.
TEST(RunLock, MissingFoldersAreMade) {
  TempFolder folder;
  const fs::path run = folder.path() / "run", lock = run / "lock", file = lock / "kestrow.lock";
  std::string reason;
  ASSERT_EQ(InAChild(file.string()), RunLockResult::Taken);
  EXPECT_EQ(ModeOf(run), S_IFDIR | 0755);
  EXPECT_EQ(ModeOf(lock), S_IFDIR | 01777);
  EXPECT_EQ(ModeOf(file), S_IFREG | 0644);
  EXPECT_EQ(fs::file_size(file), 0u);
}

TEST(RunLock, RefusedWhereNoLockFileCanBe) {
  TempFolder folder;
  const fs::path plain = folder.path() / "plain", elsewhere = folder.path() / "elsewhere";
  std::ofstream(plain) << "x";
  std::ofstream(elsewhere) << "";
  fs::create_symlink(elsewhere, folder.path() / "link.lock");
  const struct {
    const char* Name;
    fs::path Path;
    std::string Reason;
  } cases[] = {
      {"its folder is a file",
       plain / "kestrow.lock",
       "cannot open the lock " + (plain / "kestrow.lock").string() + ": Not a directory"},
      // sysfs takes no folder from anyone (root: EPERM, another user: EACCES).
      {"its folder cannot be made",
       "/sys/kestrow-no-such-folder/kestrow.lock",
       "cannot make the folder /sys/kestrow-no-such-folder for the lock /sys/kestrow-no-such-folder/kestrow.lock: " +
           std::string(geteuid() == 0 ? "Operation not permitted" : "Permission denied (run as root)")},
      // Not followed: a link in a folder anyone may write to could lead
      // anywhere.
      {"a symbolic link in its place",
       folder.path() / "link.lock",
       "cannot open the lock " + (folder.path() / "link.lock").string() + ": Too many levels of symbolic links"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Name);
    std::string reason;
    EXPECT_EQ(TryRunLock(c.Path.string(), reason), RunLockResult::Refused);
    EXPECT_EQ(reason, c.Reason);
  }
}

}  // namespace
