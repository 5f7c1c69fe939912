#pragma once
// The console's own program-wide record and the pieces its operations share.
// Only src/console uses this header.
#include <cstdint>

// The longest line the line editor takes, and the typed-line buffer that
// holds it with its line end 0Dh 0Ah.
constexpr int TypedLineMaxChars = 126;
constexpr int TypedLineBufferBytes = TypedLineMaxChars + 2;

// The error code a number read leaves when its token is no number.
constexpr uint16_t InvalidNumericFormat = 106;

struct ConsoleRecord {
  // The pending I/O error, 0 when none. While it is not 0, text output and
  // the number read do nothing.
  uint16_t PendingError;
  // The typed line the number read consumes token by token, and how far it
  // has got; the line end is kept, so a discard stops after its 0Ah.
  uint8_t Line[TypedLineBufferBytes];
  uint8_t LineLength;
  uint8_t LinePosition;
  // True once the keyboard input has ended: no line will come again.
  bool InputEnded;
  // The line typed before, without its line end: what Ctrl+D and Ctrl+F
  // bring back.
  uint8_t Template[TypedLineMaxChars];
  uint8_t TemplateLength;
};

extern ConsoleRecord ConsoleState;

// Ends the program the way Ctrl+Break does: the keyboard buffer emptied,
// "^C" and a line end written, exit code 255.
[[noreturn]] void ConsoleBreakExit();
// Ends the program by ConsoleBreakExit when Ctrl+Break was pressed.
void ConsoleCheckBreak();

// True when text output may go ahead: no error pending, and no Ctrl+Break
// (which ends the program here instead).
bool ConsoleOutputReady();
// One byte to the screen at the cursor in TextAttr, without any check.
void ConsoleEmit(uint8_t ch);

// Waits for the next key, checking Ctrl+Break before and after the wait.
// False when the keyboard input has ended.
bool ConsoleNextKey(uint8_t& key);

// Collects one typed line into ConsoleState.Line, followed by its line end,
// with the read position at its start. False when the input ended before a
// character of the line was typed.
bool ConsoleEditLine();
