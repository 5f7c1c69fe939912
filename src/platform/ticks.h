#pragma once
// The BIOS timer-tick count: 32 bits, advanced by the 8254's channel 0 at
// 1193182 / 65536 Hz (about 18.2065 ticks a second, 54.925 ms a tick).
// Each reading is one consistent value. The count is monotonic: it never
// restarts at midnight, and the signed 32-bit difference of two readings
// stays meaningful across its wrap.
#include <cstdint>

// The 8254's input clock, and channel 0's divisor of 65536 as a shift.
constexpr uint64_t PitInputHz = 1193182;
constexpr unsigned PitCyclesPerTickShift = 16;
constexpr double TicksPerSecond = static_cast<double>(PitInputHz) / (uint64_t{1} << PitCyclesPerTickShift);

uint32_t TickCount();
