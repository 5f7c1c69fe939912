// The live tick count: CLOCK_MONOTONIC in 8254 ticks, so a wait spans
// midnight or a clock change like any other moment.
#include "platform/ticks.h"

#include "platform/monotonic_ticks.h"

uint32_t TickCount() { return MonotonicTicks(); }
