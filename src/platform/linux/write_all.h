#pragma once
// write(2) until every byte is out.
#include <cstddef>

// Writes count bytes to fd, going on after a signal and a short write, and
// waiting while a descriptor left non-blocking is full. False with errno
// set when the write fails for good. Only async-signal-safe calls: the
// terminal's signal handlers use it.
bool WriteAll(int fd, const void* data, size_t count);
