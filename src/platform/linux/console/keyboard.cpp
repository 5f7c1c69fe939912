// The keyboard on a terminal, delivered as a PC keyboard delivers it: the
// escape sequences of the special keys become 00h and the key's scan code,
// Backspace is 08h, Enter is 0Dh. When standard input is no terminal its
// bytes are the keys, through the same translation.
#include "platform/keyboard.h"

#include <poll.h>
#include <pthread.h>
#include <signal.h>
#include <termios.h>
#include <unistd.h>

#include <cerrno>

#include "platform/linux/console/terminal_state.h"

namespace {

// How long "key pressed" waits for input before it answers false: one
// timer tick, so that a caller polling the keyboard does not spin a core.
constexpr int KeyWaitMs = 55;
// How long an Esc waits for the rest of a sequence before it counts as the
// Esc key alone. A terminal sends a sequence in one burst.
constexpr int SequenceWaitMs = 100;

constexpr uint8_t Esc = 0x1B;

namespace scan {
constexpr uint8_t F1 = 0x3B, F6 = 0x40, F11 = 0x85, F12 = 0x86;
constexpr uint8_t Home = 0x47, Up = 0x48, PageUp = 0x49, Left = 0x4B, Right = 0x4D;
constexpr uint8_t End = 0x4F, Down = 0x50, PageDown = 0x51, Insert = 0x52, Delete = 0x53;
}  // namespace scan

// Bytes read from the terminal and not yet taken apart.
struct InputBuffer {
  uint8_t Bytes[256];
  int Head = 0;
  int Tail = 0;
  bool Ended = false;  // end of file, or the terminal is gone
};

// Keys taken apart and not yet read (a special key is two). Room for a
// whole input buffer taken apart at once (at most two keys a byte) and then
// some.
struct KeyQueue {
  uint8_t Keys[1024];
  int Head = 0;
  int Count = 0;
};

InputBuffer Input;
KeyQueue Keys;

bool Room(int keys) { return Keys.Count + keys <= static_cast<int>(sizeof Keys.Keys); }

// A key that finds the type-ahead full is lost, as on a PC.
void PushKey(uint8_t key) {
  if (!Room(1)) return;
  Keys.Keys[(Keys.Head + Keys.Count) % sizeof Keys.Keys] = key;
  ++Keys.Count;
}

void PushSpecial(uint8_t scanCode) {
  if (!Room(2)) return;
  PushKey(0x00);
  PushKey(scanCode);
}

enum class Got { Byte, Nothing, End };

// Input readable (1), the time is up (0) or a signal came (-1, EINTR).
int WaitForInput(int waitMs) {
  pollfd p{Terminal.InputFd, POLLIN, 0};
  return poll(&p, 1, waitMs);
}

// Waits as long as it takes for input or a Ctrl+C. SIGINT is held back
// between the look at the break and the wait, and let in only inside the
// wait: a Ctrl+C just before it would otherwise leave the wait for the next
// key, however long that takes.
int WaitForInputOrBreak() {
  sigset_t interrupt, outside;
  sigemptyset(&interrupt);
  sigaddset(&interrupt, SIGINT);
  pthread_sigmask(SIG_BLOCK, &interrupt, &outside);
  int ready = 0;
  if (BreakKeyPending) {
    errno = EINTR;
    ready = -1;
  } else {
    pollfd p{Terminal.InputFd, POLLIN, 0};
    ready = ppoll(&p, 1, nullptr, &outside);
  }
  const int saved = errno;
  pthread_sigmask(SIG_SETMASK, &outside, nullptr);
  errno = saved;
  return ready;
}

// The next input byte, waiting up to waitMs (-1 for as long as it takes).
// Nothing on a time-out or a signal.
Got NextByte(int waitMs, uint8_t& byte) {
  if (Input.Head < Input.Tail) {
    byte = Input.Bytes[Input.Head++];
    return Got::Byte;
  }
  if (Input.Ended) return Got::End;
  int ready = waitMs >= 0 ? WaitForInput(waitMs) : WaitForInputOrBreak();
  if (ready == 0) return Got::Nothing;
  if (ready < 0) {
    if (errno == EINTR) return Got::Nothing;
    Input.Ended = true;
    return Got::End;
  }
  ssize_t n = read(Terminal.InputFd, Input.Bytes, sizeof Input.Bytes);
  // EAGAIN: left non-blocking by whoever shares the descriptor, and another
  // reader was quicker; the caller waits again.
  if (n < 0 && (errno == EINTR || errno == EAGAIN)) return Got::Nothing;
  if (n <= 0) {
    Input.Ended = true;
    return Got::End;
  }
  Input.Head = 0;
  Input.Tail = static_cast<int>(n);
  byte = Input.Bytes[Input.Head++];
  return Got::Byte;
}

// Gives back the byte just taken, to be read again.
void UnreadByte() { --Input.Head; }

// The scan code of ESC [ <number> ~.
uint8_t TildeKey(int number) {
  switch (number) {
    case 1:
    case 7: return scan::Home;
    case 2: return scan::Insert;
    case 3: return scan::Delete;
    case 4:
    case 8: return scan::End;
    case 5: return scan::PageUp;
    case 6: return scan::PageDown;
    case 11:
    case 12:
    case 13:
    case 14:
    case 15: return static_cast<uint8_t>(scan::F1 + number - 11);
    case 17:
    case 18:
    case 19:
    case 20:
    case 21: return static_cast<uint8_t>(scan::F6 + number - 17);
    case 23: return scan::F11;
    case 24: return scan::F12;
    default: return 0;
  }
}

// The scan code of a sequence's final letter (ESC [ x or ESC O x).
uint8_t LetterKey(uint8_t letter) {
  switch (letter) {
    case 'A': return scan::Up;
    case 'B': return scan::Down;
    case 'C': return scan::Right;
    case 'D': return scan::Left;
    case 'H': return scan::Home;
    case 'F': return scan::End;
    case 'P':
    case 'Q':
    case 'R':
    case 'S': return static_cast<uint8_t>(scan::F1 + letter - 'P');
    default: return 0;
  }
}

// A control sequence's parameters: the first number (capped), and whether
// they were digits and ';' only.
struct SequenceParameters {
  int First = 0;
  bool Plain = true;
};

// Reads the parameters from byte on, up to the final byte, which it leaves
// in byte. False when the sequence was cut short.
bool ReadSequenceParameters(uint8_t& byte, SequenceParameters& parameters) {
  bool inFirst = true;
  for (;;) {
    if (byte >= 0x40 && byte <= 0x7E) return true;  // final byte
    if (byte < 0x20 || byte > 0x7E) {
      // Not part of a sequence (another Esc, a control key): the sequence
      // was cut short; drop it and take the byte as a key of its own.
      UnreadByte();
      return false;
    }
    if (byte >= '0' && byte <= '9') {
      if (inFirst && parameters.First < 1000) parameters.First = parameters.First * 10 + (byte - '0');
    } else if (byte == ';') {
      inFirst = false;
    } else {
      parameters.Plain = false;
    }
    if (NextByte(SequenceWaitMs, byte) != Got::Byte) return false;
  }
}

// ESC [ seen: parameters (digits and ';', where a second number is the
// Shift/Ctrl/Alt state, ignored), then a final byte. A sequence of no key
// we know is dropped whole, so none of it reaches the caller as letters.
void DecodeControlSequence() {
  uint8_t byte;
  Got got = NextByte(SequenceWaitMs, byte);
  if (got != Got::Byte) {  // Alt+[
    PushKey(Esc);
    PushKey('[');
    return;
  }
  if (byte == '[') {  // the Linux console's F1-F5: ESC [ [ A..E
    if (NextByte(SequenceWaitMs, byte) == Got::Byte && byte >= 'A' && byte <= 'E')
      PushSpecial(static_cast<uint8_t>(scan::F1 + byte - 'A'));
    return;
  }
  SequenceParameters parameters;
  if (!ReadSequenceParameters(byte, parameters) || !parameters.Plain) return;
  // A letter key has no number, or 1 when a modifier follows.
  if (byte != '~' && parameters.First > 1) return;
  uint8_t code = byte == '~' ? TildeKey(parameters.First) : LetterKey(byte);
  if (code != 0) PushSpecial(code);
}

void DecodeByte(uint8_t byte);

// Esc seen: the Esc key alone, or the start of a special key's sequence.
void DecodeEscape() {
  uint8_t byte;
  if (NextByte(SequenceWaitMs, byte) != Got::Byte) {
    PushKey(Esc);
    return;
  }
  if (byte == '[') {
    DecodeControlSequence();
  } else if (byte == 'O') {  // ESC O x: cursor keys in application mode, F1-F4
    uint8_t letter;
    if (NextByte(SequenceWaitMs, letter) != Got::Byte) {  // Alt+O
      PushKey(Esc);
      PushKey('O');
    } else if (uint8_t code = LetterKey(letter); code != 0) {
      PushSpecial(code);
    }
  } else {
    // Esc, then a key of its own (another Esc starts afresh).
    PushKey(Esc);
    UnreadByte();
  }
}

void DecodeByte(uint8_t byte) {
  switch (byte) {
    case 0x7F:
    case 0x08: PushKey(0x08); break;  // Backspace
    case 0x0D:
    case 0x0A: PushKey(0x0D); break;      // Enter
    case 0x00: PushSpecial(0x03); break;  // Ctrl+@ (Ctrl+2 on a PC): no character, scan code 03h
    case Esc: DecodeEscape(); break;
    default: PushKey(byte);
  }
}

// Takes input apart until a key is queued. False when none came within
// waitMs, a signal arrived, or the input has ended.
bool FillKeys(int waitMs) {
  while (Keys.Count == 0) {
    uint8_t byte;
    if (NextByte(waitMs, byte) != Got::Byte) return false;
    DecodeByte(byte);
    if (waitMs > 0) waitMs = 0;  // a sequence was dropped: only what is there already
  }
  return true;
}

// Queues the 00h 00h key of a Ctrl+Break, once per break, behind every
// key typed before it.
void TakeBreakKey() {
  if (!BreakKeyPending.exchange(false)) return;
  while (Input.Head < Input.Tail) DecodeByte(Input.Bytes[Input.Head++]);
  PushSpecial(0x00);
}

uint8_t PopKey() {
  uint8_t key = Keys.Keys[Keys.Head];
  Keys.Head = (Keys.Head + 1) % static_cast<int>(sizeof Keys.Keys);
  --Keys.Count;
  return key;
}

bool InputOver() { return Input.Ended && Input.Head == Input.Tail; }

}  // namespace

bool KeyboardKeyWaiting() {
  TerminalStart();
  TakeBreakKey();
  if (Keys.Count > 0 || InputOver()) return true;
  FillKeys(KeyWaitMs);
  TakeBreakKey();
  return Keys.Count > 0 || InputOver();
}

bool KeyboardReadKey(uint8_t& key) {
  TerminalStart();
  for (;;) {
    TakeBreakKey();
    if (Keys.Count > 0) {
      key = PopKey();
      return true;
    }
    if (InputOver()) return false;
    FillKeys(-1);
  }
}

bool KeyboardTakeBreak() {
  TerminalStart();
  return BreakNoted.exchange(false);
}

void KeyboardFlush() {
  TerminalStart();
  Keys = KeyQueue{};
  Input.Head = Input.Tail = 0;
  BreakKeyPending = false;
  if (Terminal.InputIsTerminal) tcflush(Terminal.InputFd, TCIFLUSH);
}

void KeyboardReset() {
  Keys = KeyQueue{};
  Input = InputBuffer{};
}
