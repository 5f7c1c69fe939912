#include "platform/sim/model/sim_clock.h"

#include <bit>

#include "platform/monotonic_ticks.h"
#include "platform/sim/model/sim_machine.h"
#include "platform/ticks.h"

namespace {
// 65536 input cycles a tick, 16 fine steps a tick: 4096 cycles a step.
constexpr unsigned CyclesPerFineShift = PitCyclesPerTickShift - std::countr_zero(SimFinePerTick);
static_assert(std::has_single_bit(SimFinePerTick));
}  // namespace

uint64_t SimClockFine() {
  SimClock& c = Machine.Clock;
  if (c.Mode == SimClockMode::RealTime) {
    return c.RealOriginFine + ((MonotonicPitCycles() - c.RealOriginCycles) >> CyclesPerFineShift);
  }
  return c.Fine;
}

uint32_t SimClockTicks() { return static_cast<uint32_t>(SimClockFine() / SimFinePerTick); }

void SimClockSet(uint32_t tick) {
  SimClock& c = Machine.Clock;
  // Keep the fine time monotonic: move forward to the next time that reads
  // `tick`, never back, so that drives' BSY deadlines stay meaningful.
  const uint64_t now = SimClockFine();
  constexpr uint64_t Wrap = (uint64_t{1} << 32) * SimFinePerTick;
  uint64_t target = now / Wrap * Wrap + uint64_t{tick} * SimFinePerTick;
  if (target + SimFinePerTick <= now) {
    target += Wrap;
  } else if (target < now) {
    target = now;  // already within that tick
  }
  if (c.Mode == SimClockMode::RealTime) {
    c.RealOriginFine = target;
    c.RealOriginCycles = MonotonicPitCycles();
  } else {
    c.Fine = target;
  }
}

void SimClockUseRealTime() {
  SimClock& c = Machine.Clock;
  if (c.Mode == SimClockMode::RealTime) return;
  c.RealOriginFine = c.Fine;
  c.RealOriginCycles = MonotonicPitCycles();
  c.Mode = SimClockMode::RealTime;
  // A second of polling takes millions of readings: real time keeps none.
  c.RecordReadings = false;
}

void SimClockPortAccess() {
  SimClock& c = Machine.Clock;
  if (c.Mode == SimClockMode::Virtual) c.Fine += c.FinePerAccess;
}
