// The simulated keyboard: a queue of bytes that ends when it is empty, with
// Ctrl+Break presses queued between them or armed at a KeyboardTakeBreak call.
#include "platform/keyboard.h"

#include "platform/sim/model/sim_machine.h"

namespace {

// A Ctrl+Break press at the front of the queue is noted when the program
// next asks for a key after reading every byte before it.
void NoteBreaks() {
  SimConsole& console = Machine.Console;
  while (!console.Keys.empty() && console.Keys.front() == SimBreakKey) {
    console.Keys.pop_front();
    console.BreakNoted = true;
  }
}

}  // namespace

bool KeyboardKeyWaiting() {
  SimConsole& console = Machine.Console;
  if (console.IdlePolls > 0) {
    --console.IdlePolls;
    return false;
  }
  NoteBreaks();
  // A byte, a noted break or the end of input: the read that follows learns which.
  return true;
}

bool KeyboardReadKey(uint8_t& key) {
  SimConsole& console = Machine.Console;
  console.IdlePolls = 0;
  NoteBreaks();
  if (console.Keys.empty()) return false;
  key = static_cast<uint8_t>(console.Keys.front());
  console.Keys.pop_front();
  return true;
}

bool KeyboardTakeBreak() {
  SimConsole& console = Machine.Console;
  ++console.TakeBreakCalls;
  bool pressed = console.BreakNoted || console.TakeBreakCalls == console.BreakAtTakeCall;
  console.BreakNoted = false;
  return pressed;
}

void KeyboardFlush() {
  SimConsole& console = Machine.Console;
  ++console.Flushes;
  console.Keys.clear();
}
