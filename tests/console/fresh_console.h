#pragma once
// A new simulated PC whose screen is blank in attr, with the console
// started on it (TextAttr = attr without its blink bit).
#include <cstdint>

#include "console/console.h"
#include "platform/sim/model/sim_machine.h"
#include "support/screen.h"

inline void FreshConsole(uint8_t attr = 0x07) {
  SimReset();
  FillScreen(attr);
  ConsoleStartup();
}
