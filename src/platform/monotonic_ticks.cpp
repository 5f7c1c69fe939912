#include "platform/monotonic_ticks.h"

#include <time.h>

#include "platform/ticks.h"

namespace {
constexpr uint64_t NanosecondsPerSecond = 1000000000;
}  // namespace

uint64_t MonotonicPitCycles() {
  timespec now{};
  clock_gettime(CLOCK_MONOTONIC, &now);
  // Seconds and nanoseconds apart, so that no product overflows 64 bits.
  return static_cast<uint64_t>(now.tv_sec) * PitInputHz +
         static_cast<uint64_t>(now.tv_nsec) * PitInputHz / NanosecondsPerSecond;
}

uint32_t MonotonicTicks() { return static_cast<uint32_t>(MonotonicPitCycles() >> PitCyclesPerTickShift); }
