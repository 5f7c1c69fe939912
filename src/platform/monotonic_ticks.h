#pragma once
// CLOCK_MONOTONIC counted in BIOS timer ticks: the 8254's 1193182 Hz input
// divided by 65536. Shared by the live backend and the simulated PC's
// real-time clock.
#include <cstdint>

// 8254 input cycles since an arbitrary origin (the system's boot).
uint64_t MonotonicPitCycles();
// The tick count: cycles / 65536, low 32 bits. Never restarts at midnight.
uint32_t MonotonicTicks();
