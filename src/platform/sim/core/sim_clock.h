#pragma once
// The simulated timer-tick clock.
struct SimClock {};
