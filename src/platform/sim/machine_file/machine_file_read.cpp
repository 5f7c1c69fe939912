/*
 * Opens the path without blocking, refuses by fstat whatever is not a regular file or is over the
 * limit, and reads the rest to its end. The checks look at the open descriptor, not the path, so
 * the file examined is the file read even if the name is moved to another one meanwhile. The size
 * is tested again after the read, because the file may grow in between.
 */
#include "platform/sim/machine_file/machine_file_read.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "platform/read_to_end.h"

namespace machine_file {

namespace {

const char* KindOf(mode_t mode) {
  if (S_ISDIR(mode)) return "a directory";
  if (S_ISCHR(mode)) return "a character device";
  if (S_ISBLK(mode)) return "a block device";
  if (S_ISFIFO(mode)) return "a named pipe";
  if (S_ISSOCK(mode)) return "a socket";
  return "a special file";
}

std::string OpenFailure(int error) {
  std::string what = std::string("cannot open the machine file for reading: ") + std::strerror(error);
  if (error == ENOENT || error == ENOTDIR) return what + "; check the name";
  if (error == EACCES) return what + "; check the file's permissions";
  return what;
}

std::string TooLarge(unsigned long long bytes) {
  return "is " + std::to_string(bytes) + " bytes long; a machine file may be at most " + std::to_string(MaxFileBytes) +
         " bytes (64 MB)";
}

// Reads to the end of fd, but never more than one byte past MaxFileBytes.
bool ReadAll(int fd, std::string& text, std::string& error) {
  text.clear();
  // The one byte past the limit tells a file of exactly 67108864 bytes, which is accepted, from a
  // longer one.
  if (const int err = ReadToEnd(fd, text, MaxFileBytes); err != 0) {
    error = std::string("cannot read the machine file: ") + std::strerror(err);
    return false;
  }
  if (text.size() > MaxFileBytes) {
    error = "grew past " + std::to_string(MaxFileBytes) + " bytes while it was read; a machine file may be at most " +
            "that (64 MB)";
    return false;
  }
  return true;
}

}  // namespace

// text counts only on true: an early failure leaves the caller's old content in it.
bool ReadMachineFile(const std::string& path, std::string& text, std::string& error) {
  // O_NONBLOCK: opening a named pipe must not wait for a writer.
  const int fd = open(path.c_str(), O_RDONLY | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
  if (fd < 0) {
    error = OpenFailure(errno);
    return false;
  }
  struct stat st {};
  bool ok = false;
  // The kind is tested before the size, since st_size is a plain byte count only for a regular
  // file.
  if (fstat(fd, &st) != 0) {
    error = std::string("cannot read the machine file: ") + std::strerror(errno);
  } else if (!S_ISREG(st.st_mode)) {
    error = std::string("is ") + KindOf(st.st_mode) + ", not a machine file; give the name of a JSON file";
  } else if (static_cast<unsigned long long>(st.st_size) > MaxFileBytes) {
    error = TooLarge(static_cast<unsigned long long>(st.st_size));
  } else {
    // Only saves reallocations; ReadAll goes by the bytes it really gets.
    text.reserve(static_cast<size_t>(st.st_size));
    ok = ReadAll(fd, text, error);
  }
  close(fd);
  return ok;
}

}  // namespace machine_file
