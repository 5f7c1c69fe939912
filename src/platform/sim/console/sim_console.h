#pragma once
// The simulated 80x25 text screen and keyboard.
#include <cstdint>
#include <deque>
#include <vector>

#include "platform/bios.h"

// What the simulated ProcessExit throws; the test harness catches it.
struct SimProgramExit {
  uint8_t Code;
};

struct SimCell {
  uint8_t Char = ' ';  // code-page-437 byte
  uint8_t Attr = 0x07;
};

// An entry of the keyboard queue: a byte 00h-FFh, or a Ctrl+Break press.
constexpr uint16_t SimBreakKey = 0x100;

struct SimConsole {
  // Screen. Rows 0-24, columns 0-79, row 0 at the top.
  SimCell Cells[25][80];
  int CursorRow = 0;
  int CursorColumn = 0;
  uint8_t VideoMode = VideoModeColourText;  // what ScreenVideoMode answers
  std::vector<uint8_t> VideoModeCalls;      // every BiosSetVideoMode, in order
  int Bells = 0;                            // 07h bytes written
  std::vector<SimCell> Written;             // every byte written, control bytes too, with its attribute

  // Keyboard. Bytes are read from the front; the input has ended when the
  // queue is empty. A SimBreakKey entry is a Ctrl+Break press: it is noted
  // as soon as the keyboard reaches it (every byte before it read).
  std::deque<uint16_t> Keys;
  // KeyboardKeyWaiting answers false this many more times before it looks
  // at the queue (an operator who has not pressed anything yet).
  int IdlePolls = 0;
  bool BreakNoted = false;
  // When non-zero, the n-th KeyboardTakeBreak call (1 = the first) finds
  // Ctrl+Break pressed.
  int BreakAtTakeCall = 0;
  int TakeBreakCalls = 0;
  int Flushes = 0;  // KeyboardFlush calls
};
