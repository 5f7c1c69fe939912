// The files service on Linux: POSIX descriptors, errno read as DOS codes.
#include "platform/files.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdint>

#include "platform/linux/files/dos_errors.h"

namespace {
constexpr uint16_t DosAccessDenied = 5;
}

// Only a regular file opens: a device (a link to /dev/zero), a FIFO or a
// socket is refused like a file that cannot be opened, and is not opened at
// all, since opening a device can act on it. Regular files ignore
// O_NONBLOCK; it keeps a file swapped for a FIFO meanwhile from blocking.
uint16_t FileOpenReadWrite(const char* name, FileHandle& handle) {
  struct stat st;
  if (stat(name, &st) == 0 && !S_ISREG(st.st_mode)) return DosAccessDenied;
  int fd = open(name, O_RDWR | O_CLOEXEC | O_NOCTTY | O_NONBLOCK);
  if (fd < 0) return DosErrorFromErrno(errno, FileCall::Open);
  if (fstat(fd, &st) != 0) {
    const int err = errno;
    close(fd);
    return DosErrorFromErrno(err, FileCall::Open);
  }
  // A file without any write permission is read-only, as DOS's attribute
  // makes it, even for root, whom the kernel lets open it anyway.
  if (!S_ISREG(st.st_mode) || (st.st_mode & 0222) == 0) {
    close(fd);
    return DosAccessDenied;
  }
  handle = fd;
  return 0;
}

uint16_t FileSize(FileHandle handle, uint32_t& sizeBytes) {
  struct stat st;
  if (fstat(handle, &st) != 0) return DosErrorFromErrno(errno, FileCall::Size);
  // A DOS size is 32 bits; a larger file reads as the largest size, which
  // no caller mistakes for a small one.
  uint64_t size = st.st_size < 0 ? 0 : static_cast<uint64_t>(st.st_size);
  sizeBytes = size > UINT32_MAX ? UINT32_MAX : static_cast<uint32_t>(size);
  return 0;
}

uint16_t FileSeek(FileHandle handle, uint32_t offsetBytes) {
  if (lseek(handle, static_cast<off_t>(offsetBytes), SEEK_SET) < 0) return DosErrorFromErrno(errno, FileCall::Seek);
  return 0;
}

uint16_t FileRead(FileHandle handle, void* buffer, uint16_t countBytes, uint16_t& gotBytes) {
  auto* out = static_cast<uint8_t*>(buffer);
  uint16_t got = 0;
  while (got < countBytes) {
    ssize_t n = read(handle, out + got, countBytes - got);
    if (n < 0) {
      if (errno == EINTR) continue;
      return DosErrorFromErrno(errno, FileCall::Read);
    }
    if (n == 0) break;  // the end of the file: a short read
    got = static_cast<uint16_t>(got + n);
  }
  gotBytes = got;
  return 0;
}

uint16_t FileClose(FileHandle handle) {
  // Linux releases the descriptor even when close reports EINTR.
  if (close(handle) != 0 && errno != EINTR) return DosErrorFromErrno(errno, FileCall::Close);
  return 0;
}
