#pragma once
// How a POSIX errno reads as the DOS error code the files service answers.
#include <cstdint>

enum class FileCall : uint8_t { Open, Size, Seek, Read, Close };

// The codes, by errno:
//   ENOENT                                       2 file not found
//   ENOTDIR, ENAMETOOLONG, ELOOP                 3 path not found
//   EMFILE, ENFILE                               4 too many open files
//   EACCES, EPERM, EROFS, EISDIR, ETXTBSY, EBUSY 5 access denied
//   EBADF                                        6 invalid handle
//   ENOMEM                                       8 insufficient memory
//   ENXIO, ENODEV, ENOMEDIUM                   152 drive not ready
//   ESPIPE, EOVERFLOW, EINVAL on a seek        156 disk seek error
// and any other errno (EIO among them) by the call that failed: open 5,
// size 100, seek 156, read 100 (disk read error), close 6.
uint16_t DosErrorFromErrno(int error, FileCall call);
