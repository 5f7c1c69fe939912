#pragma once
// A small file the kernel writes (/proc, /sys), read whole.
#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <string>
#include <utility>

#include "platform/read_to_end.h"

// False, with errno set, when path cannot be opened or a read fails part-way:
// a part of a table is no table.
inline bool ReadWholeFile(const std::string& path, std::string& text) {
  const int fd = open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) return false;
  std::string all;
  const int err = ReadToEnd(fd, all);
  close(fd);
  if (err != 0) {
    errno = err;
    return false;
  }
  text = std::move(all);
  return true;
}
