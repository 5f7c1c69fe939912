// Fuzzes the terminal keyboard: bytes of any content from a pipe, taken
// apart into PC keys until the input ends. Properties: no crash or
// sanitizer report; the reads end, with at most two keys a byte; a key
// without a character is 00h and a scan code of a key the keyboard knows;
// DEL and line feed never come through (they are Backspace and Enter);
// up to the first Esc each byte is its own key; and a whole control
// sequence is one special key or nothing, never its letters.
#include <fcntl.h>
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

#include "platform/keyboard.h"
#include "platform/linux/console/terminal.h"
#include "terminal_signals.h"

namespace {

void Check(bool holds) {
  if (!holds) std::abort();
}

// The scan codes of the keys without a character that a terminal can send:
// Ctrl+@, F1-F12, Home, Up, Page Up, Left, Right, End, Down, Page Down,
// Insert, Delete.
bool KnownScanCode(uint8_t code) {
  return code == 0x03 || (code >= 0x3B && code <= 0x44) || code == 0x85 || code == 0x86 ||
         (code >= 0x47 && code <= 0x53 && code != 0x4A && code != 0x4C && code != 0x4E);
}

// A byte's key when no Esc is involved.
std::vector<uint8_t> PlainKeys(uint8_t byte) {
  switch (byte) {
    case 0x7F: return {0x08};
    case 0x0A: return {0x0D};
    case 0x00: return {0x00, 0x03};
    default: return {byte};
  }
}

// Every key the keyboard makes of bytes, read from a pipe that holds them
// all and is then closed.
std::vector<uint8_t> KeysOf(const std::string& bytes) {
  int fds[2];
  Check(pipe(fds) == 0);
  fcntl(fds[1], F_SETPIPE_SZ, 1 << 16);
  Check(write(fds[1], bytes.data(), bytes.size()) == static_cast<ssize_t>(bytes.size()));
  close(fds[1]);
  TerminalAttach(fds[0], -1);
  std::vector<uint8_t> keys;
  uint8_t key;
  while (KeyboardReadKey(key)) {
    keys.push_back(key);
    Check(keys.size() <= 2 * bytes.size());
  }
  TerminalAttach(-1, -1);
  close(fds[0]);
  return keys;
}

void CheckKeys(const std::string& bytes, const std::vector<uint8_t>& keys) {
  for (size_t i = 0; i < keys.size(); ++i) {
    Check(keys[i] != 0x7F && keys[i] != 0x0A);
    if (keys[i] == 0x00) {
      Check(i + 1 < keys.size() && KnownScanCode(keys[i + 1]));
      ++i;
    }
  }
  std::vector<uint8_t> plain;
  for (char c : bytes) {
    if (c == 0x1B) break;
    for (uint8_t k : PlainKeys(static_cast<uint8_t>(c))) plain.push_back(k);
  }
  Check(keys.size() >= plain.size());
  for (size_t i = 0; i < plain.size(); ++i) Check(keys[i] == plain[i]);
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  KeepFuzzerSignalHandlers();
  return 0;
}

// Input: a mode byte, then the bytes. Mode bit 0 clear: the bytes as they
// are. Set: one control sequence made of them, Esc [, parameter bytes
// (30h-3Fh) and a final byte (40h-7Eh, from the last byte).
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 1 || size > 8192) return 0;
  const bool sequence = data[0] & 1;
  std::string bytes(reinterpret_cast<const char*>(data + 1), size - 1);
  if (sequence) {
    if (bytes.empty()) return 0;
    std::string made = "\x1b[";
    for (size_t i = 0; i + 1 < bytes.size(); ++i) made += static_cast<char>(0x30 + (bytes[i] & 0x0F));
    made += static_cast<char>(0x40 + static_cast<uint8_t>(bytes.back()) % 63);
    bytes = made;
  }
  const std::vector<uint8_t> keys = KeysOf(bytes);
  CheckKeys(bytes, keys);
  if (sequence) Check(keys.empty() || (keys.size() == 2 && keys[0] == 0x00));
  return 0;
}
