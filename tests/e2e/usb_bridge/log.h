#pragma once
// The emulator's log: one line per CDB received, per ATA command sent to
// the drive and per reply, with the seconds since start, so that a test
// (or a person) sees what the host's drivers and smartctl sent.
#include <cstdio>
#include <mutex>
#include <string>

class Log {
 public:
  // To the file at path (appended), or to stderr when it is empty or
  // cannot be opened.
  void Open(const std::string& path);
  void Line(const std::string& text);

 private:
  std::FILE* out_ = stderr;
  std::mutex lock_;
  double start_ = 0;
};
