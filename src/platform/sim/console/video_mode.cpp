// INT 10h, AH = 00h on the simulated PC. Every mode set is recorded; the
// screen is cleared to blanks in 07h and the cursor goes to the top-left.
#include "platform/bios.h"
#include "platform/sim/model/sim_machine.h"

void BiosSetVideoMode(uint8_t mode) {
  SimConsole& console = Machine.Console;
  console.VideoModeCalls.push_back(mode);
  console.VideoMode = mode;
  for (auto& row : console.Cells) {
    for (SimCell& cell : row) cell = SimCell{};
  }
  console.CursorRow = 0;
  console.CursorColumn = 0;
}
