#pragma once
// The simulated timer-tick clock.
//
// Virtual (the default): time moves only when the program touches a port,
// by FinePerAccess sixteenths of a tick per access, so a 33-tick time-out
// costs a few hundred accesses and every figure is repeatable. Real time
// (kestrow-sim's demo): CLOCK_MONOTONIC counted in 8254 ticks of
// 65536 / 1193182 s. Either way the count is monotonic and wraps at 2^32.
#include <cstdint>
#include <deque>
#include <vector>

enum class SimClockMode : uint8_t { Virtual, RealTime };

// The clock's resolution: it keeps time in sixteenths of a tick.
constexpr uint32_t SimFinePerTick = 16;

struct SimClock {
  SimClockMode Mode = SimClockMode::Virtual;
  // The clock's own time, in sixteenths of a tick (SimFinePerTick), so that
  // a port access can cost less than a whole tick (FinePerAccess); the tick
  // count is the low 32 bits of Fine / 16. Virtual time only: in real time
  // the time is sampled (RealOriginFine below).
  uint64_t Fine = 0;
  uint32_t FinePerAccess = 1;
  // Real time: the fine time and the 8254 input cycles when it began.
  uint64_t RealOriginFine = 0;
  uint64_t RealOriginCycles = 0;
  // A test's tick readings, handed out by TickCount() before the clock's own.
  std::deque<uint32_t> ForcedReadings;
  // Every value TickCount() returned, in order (when RecordReadings).
  bool RecordReadings = true;
  std::vector<uint32_t> Readings;
};

// Sets the clock so that it reads `tick` now (just below 2^32 is fine).
void SimClockSet(uint32_t tick);
// Switches to real time, going on from the current reading, and stops
// recording readings.
void SimClockUseRealTime();
// The time now, in sixteenths of a tick (real time is sampled).
uint64_t SimClockFine();
// The tick count now, without taking a reading.
uint32_t SimClockTicks();
// Moves the virtual clock on by one port access.
void SimClockPortAccess();
