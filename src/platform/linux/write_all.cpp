/*
 * Loops over write, moving the pointer and the remaining count together, so a retry starts at the
 * first byte not yet written.
 */
#include "platform/linux/write_all.h"

#include <poll.h>
#include <unistd.h>

#include <cerrno>
#include <cstdint>

bool WriteAll(int fd, const void* data, size_t count) {
  const auto* bytes = static_cast<const uint8_t*>(data);
  while (count > 0) {
    const ssize_t n = write(fd, bytes, count);
    if (n < 0) {
      if (errno == EINTR) continue;
      if (errno == EAGAIN) {
        pollfd p{fd, POLLOUT, 0};
        // The poll result is not needed: the next write decides.
        poll(&p, 1, -1);
        continue;
      }
      return false;
    }
    bytes += n;
    count -= static_cast<size_t>(n);
  }
  return true;
}
