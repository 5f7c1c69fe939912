// The simulated screen: a BIOS teletype over 80x25 cells.
#include "platform/screen.h"

#include "platform/sim/model/sim_machine.h"

namespace {

// Moves every row up by one; the new bottom row is blank in the attribute.
void ScrollUp(uint8_t attribute) {
  SimConsole& console = Machine.Console;
  // Goes from the top down, so that each row is copied before the next step overwrites it.
  for (int row = 1; row < ScreenRows; ++row) {
    for (int column = 0; column < ScreenColumns; ++column) console.Cells[row - 1][column] = console.Cells[row][column];
  }
  for (SimCell& cell : console.Cells[ScreenRows - 1]) cell = SimCell{' ', attribute};
}

// Keeps the column: returning to the first one is left to 0Dh or to the wrap in ScreenWriteByte.
void LineFeed(uint8_t attribute) {
  SimConsole& console = Machine.Console;
  if (console.CursorRow == ScreenRows - 1) {
    ScrollUp(attribute);
  } else {
    ++console.CursorRow;
  }
}

}  // namespace

void ScreenWriteByte(uint8_t ch, uint8_t attribute) {
  SimConsole& console = Machine.Console;
  // Recorded ahead of the switch, because the control bytes return from inside it.
  console.Written.push_back(SimCell{ch, attribute});
  switch (ch) {
    case 0x07: ++console.Bells; return;
    case 0x08:
      if (console.CursorColumn > 0) --console.CursorColumn;
      return;
    case 0x0A: LineFeed(attribute); return;
    case 0x0D: console.CursorColumn = 0; return;
    default: break;
  }
  console.Cells[console.CursorRow][console.CursorColumn] = SimCell{ch, attribute};
  // The wrap happens at once, not at the next byte: a character in column 79 of row 24 scrolls the
  // screen straight away, and the cursor always stays on a valid cell.
  if (++console.CursorColumn == ScreenColumns) {
    console.CursorColumn = 0;
    LineFeed(attribute);
  }
}

uint8_t ScreenAttributeUnderCursor() {
  const SimConsole& console = Machine.Console;
  return console.Cells[console.CursorRow][console.CursorColumn].Attr;
}

uint8_t ScreenVideoMode() { return Machine.Console.VideoMode; }
