#pragma once
// read(2) until a file's end.
#include <cstddef>
#include <cstdint>
#include <string>

// Appends what fd gives to text until its end, going on after a signal. It
// stops once text holds more than limit bytes, since a file of /proc may
// say it is empty and give without end: the caller tells a file too long by
// the size. 0 when it stopped so, else the errno of the read that failed
// (a failing disk's EIO part-way is an error like a failed open).
int ReadToEnd(int fd, std::string& text, size_t limit = SIZE_MAX);
