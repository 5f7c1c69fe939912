/*
 * Maps errno in two steps: values with a fixed meaning return from the first switch, and the rest
 * take a code from the call that failed.
 */
#include "platform/linux/files/dos_errors.h"

#include <cerrno>

uint16_t DosErrorFromErrno(int error, FileCall call) {
  switch (error) {
    case ENOENT: return 2;
    case ENOTDIR:
    case ENAMETOOLONG:
    case ELOOP: return 3;
    case EMFILE:
    case ENFILE: return 4;
    case EACCES:
    case EPERM:
    case EROFS:
    case EISDIR:
    case ETXTBSY:
    case EBUSY: return 5;
    case EBADF: return 6;
    case ENOMEM: return 8;
    case ENXIO:
    case ENODEV:
    case ENOMEDIUM: return 152;
    case ESPIPE:
    case EOVERFLOW: return 156;
    case EINVAL:
      // EINVAL from an open leaves the switch here and becomes 5 below.
      if (call == FileCall::Seek) return 156;
      break;
    default: break;
  }
  switch (call) {
    case FileCall::Open: return 5;
    case FileCall::Size:
    case FileCall::Read: return 100;
    case FileCall::Seek: return 156;
    case FileCall::Close: return 6;
  }
  return 100;
}
