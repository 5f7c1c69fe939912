/*
 * Answers tick queries from queued forced readings first, then from the simulated clock, recording
 * either kind on request.
 */
#include "platform/ticks.h"

#include "platform/sim/model/sim_machine.h"

uint32_t TickCount() {
  SimClock& c = Machine.Clock;
  uint32_t tick;
  if (!c.ForcedReadings.empty()) {
    tick = c.ForcedReadings.front();
    c.ForcedReadings.pop_front();
  } else {
    tick = SimClockTicks();
  }
  if (c.RecordReadings) c.Readings.push_back(tick);
  return tick;
}
