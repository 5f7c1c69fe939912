#pragma once
// A small file the kernel writes (/proc, /sys), read whole.
#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <string>
#include <utility>

// False, with errno set, when path cannot be opened or a read fails part-way:
// a part of a table is no table.
inline bool ReadWholeFile(const std::string& path, std::string& text) {
  const int fd = open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) return false;
  std::string all;
  char block[4096];
  for (;;) {
    const ssize_t n = read(fd, block, sizeof block);
    if (n == 0) break;
    if (n < 0) {
      if (errno == EINTR) continue;
      const int err = errno;
      close(fd);
      errno = err;
      return false;
    }
    all.append(block, static_cast<size_t>(n));
  }
  close(fd);
  text = std::move(all);
  return true;
}
