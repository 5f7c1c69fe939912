#pragma once
// State shared by the screen, keyboard and end-of-program parts of the
// linux console. The parts that signal handlers touch are plain values and
// lock-free atomics.
#include <termios.h>

#include <atomic>
#include <cstddef>
#include <cstdint>

struct TerminalState {
  int inputFd = 0;
  int outputFd = 1;
  bool started = false;
  bool inputIsTerminal = false;
  bool outputIsTerminal = false;  // colour only on a terminal
  termios savedInput{};
  termios savedOutput{};
  std::atomic<bool> rawWanted{false};  // raw mode is taken and not given up
  std::atomic<bool> rawActive{false};  // the raw settings are in force now
  std::atomic<bool> colourUsed{false};
  std::atomic<int> lastAttribute{-1};  // last attribute sent, -1 none
  int column = 0;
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
