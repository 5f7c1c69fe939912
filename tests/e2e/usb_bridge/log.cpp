/*
 * Writes log lines stamped with the seconds since Open, which belongs before the first Line
 * because it sets the start time.
 */
#include "log.h"

#include <chrono>

namespace {
double Seconds() {
  using namespace std::chrono;
  return duration<double>(steady_clock::now().time_since_epoch()).count();
}
}  // namespace

void Log::Open(const std::string& path) {
  start_ = Seconds();
  if (path.empty()) return;
  out_ = std::fopen(path.c_str(), "a");
  if (!out_) {
    out_ = stderr;
    Line("cannot open the log " + path + ": logging here");
  }
}

void Log::Line(const std::string& text) {
  std::lock_guard<std::mutex> hold(lock_);
  std::fprintf(out_, "%8.3f %s\n", Seconds() - start_, text.c_str());
  // Flushed per line, since main leaves through _Exit, which need not flush stdio buffers.
  std::fflush(out_);
}
