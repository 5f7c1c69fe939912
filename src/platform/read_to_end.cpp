/*
 * Reads blocks of 64 KiB and checks the limit between them, so text can exceed it by up to one
 * block.
 */
#include "platform/read_to_end.h"

#include <unistd.h>

#include <cerrno>

int ReadToEnd(int fd, std::string& text, size_t limit) {
  char block[1 << 16];
  while (text.size() <= limit) {
    const ssize_t n = read(fd, block, sizeof block);
    if (n == 0) break;
    if (n < 0) {
      if (errno == EINTR) continue;
      return errno;
    }
    text.append(block, static_cast<size_t>(n));
  }
  return 0;
}
