#pragma once
// State shared by the screen, keyboard and end-of-program parts of the
// linux console. The parts that signal handlers touch are plain values and
// lock-free atomics.
#include <termios.h>

#include <atomic>
#include <cstddef>
#include <cstdint>

struct TerminalState {
  int InputFd = 0;
  int OutputFd = 1;
  bool Started = false;
  bool InputIsTerminal = false;
  bool OutputIsTerminal = false;  // colour only on a terminal
  termios SavedInput{};
  termios SavedOutput{};
  std::atomic<bool> RawWanted{false};  // raw mode is taken and not given up
  std::atomic<bool> RawActive{false};  // the raw settings are in force now
  std::atomic<bool> ColourUsed{false};
  std::atomic<int> LastAttribute{-1};  // last attribute sent, -1 none
  int Column = 0;
};

extern TerminalState Terminal;

// Ctrl+C arrived as SIGINT: noted for KeyboardTakeBreak, and a key 00h 00h
// to hand out, as the PC BIOS stores one in its buffer on Ctrl+Break.
extern std::atomic<bool> BreakNoted;
extern std::atomic<bool> BreakKeyPending;

// Takes raw mode and installs the handlers on first use.
void TerminalStart();

// Writes all bytes to the screen descriptor, retrying after signals.
void TerminalWrite(const char* bytes, size_t count);

// Forgets the keyboard's buffered input (TerminalAttach).
void KeyboardReset();
