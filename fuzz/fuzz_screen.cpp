// Fuzzes the terminal screen: any bytes in any attributes, and now and then
// the mode set that clears the screen. Property: what reaches the terminal
// is nothing but printable UTF-8, bell, backspace, line feed, carriage
// return and the console's own sequences (its colours, the clear and home
// of the mode set, the colour reset at the end), one glyph for every byte
// drawn; without a terminal, no sequence at all.
#include <sys/mman.h>
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>
#include <string_view>

#include "platform/bios.h"
#include "platform/linux/console/terminal.h"
#include "platform/linux/console/terminal_state.h"
#include "platform/screen.h"
#include "terminal_signals.h"

namespace {

void Check(bool holds) {
  if (!holds) std::abort();
}

bool Acts(uint8_t ch) { return ch == 0x07 || ch == 0x08 || ch == 0x0A || ch == 0x0D; }

// The length of the console's own sequence at text[at], 0 when there is
// none: ESC [ 0 ; 3x|9x ; 4x [; 5] m (a colour), ESC [ 2 J, ESC [ H,
// ESC [ 0 m.
size_t OwnSequence(const std::string& text, size_t at) {
  const std::string_view rest = std::string_view(text).substr(at);
  for (std::string_view fixed : {"\x1b[2J", "\x1b[H", "\x1b[0m"})
    if (rest.substr(0, fixed.size()) == fixed) return fixed.size();
  const auto colour = [&](size_t i, const char* tens) {
    return i + 1 < rest.size() && std::strchr(tens, rest[i]) && rest[i + 1] >= '0' && rest[i + 1] <= '7';
  };
  if (rest.substr(0, 4) != "\x1b[0;" || !colour(4, "39") || rest.substr(6, 1) != ";" || !colour(7, "4")) return 0;
  if (rest.substr(9, 1) == "m") return 10;
  if (rest.substr(9, 3) == ";5m") return 12;
  return 0;
}

// The length of the well-formed UTF-8 character of a printable code point
// at text[at]: no control character (C0, DEL, C1), no overlong form, no
// surrogate; 0 for anything else.
size_t PrintableCharacter(const std::string& text, size_t at) {
  const auto byte = [&](size_t i) { return static_cast<uint8_t>(text[at + i]); };
  const uint8_t lead = byte(0);
  size_t length;
  uint32_t cp;
  if (lead < 0x80) return lead >= 0x20 && lead != 0x7F ? 1 : 0;
  if (lead >= 0xC2 && lead <= 0xDF) {
    length = 2;
    cp = lead & 0x1F;
  } else if (lead >= 0xE0 && lead <= 0xEF) {
    length = 3;
    cp = lead & 0x0F;
  } else if (lead >= 0xF0 && lead <= 0xF4) {
    length = 4;
    cp = lead & 0x07;
  } else {
    return 0;
  }
  if (at + length > text.size()) return 0;
  for (size_t i = 1; i < length; ++i) {
    if ((byte(i) & 0xC0) != 0x80) return 0;
    cp = cp << 6 | (byte(i) & 0x3F);
  }
  const uint32_t least[5] = {0, 0, 0x80, 0x800, 0x10000};
  if (cp < least[length] || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF)) return 0;
  if (cp >= 0x80 && cp <= 0x9F) return 0;
  return length;
}

void CheckOutput(const std::string& out, bool terminal, size_t glyphsDrawn) {
  size_t glyphs = 0;
  for (size_t at = 0; at < out.size();) {
    const uint8_t c = static_cast<uint8_t>(out[at]);
    if (c == 0x1B) {
      Check(terminal);
      const size_t n = OwnSequence(out, at);
      Check(n > 0);
      at += n;
    } else if (Acts(c)) {
      ++at;
    } else {
      const size_t n = PrintableCharacter(out, at);
      Check(n > 0);
      at += n;
      ++glyphs;
    }
  }
  Check(glyphs == glyphsDrawn);
}

std::string ReadAll(int fd) {
  std::string out;
  char buffer[4096];
  lseek(fd, 0, SEEK_SET);
  ssize_t n;
  while ((n = read(fd, buffer, sizeof buffer)) > 0) out.append(buffer, static_cast<size_t>(n));
  return out;
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  KeepFuzzerSignalHandlers();
  return 0;
}

// Input: a flags byte (bit 0: the screen is a terminal, so colour is sent;
// bits 1-7: after how many characters the mode set clears the screen, 0
// never), then pairs of a byte and its attribute.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 1) return 0;
  const bool terminal = data[0] & 1;
  const size_t clearAfter = data[0] >> 1;
  const int fd = memfd_create("screen", 0);
  Check(fd >= 0);
  TerminalAttach(-1, fd);
  // The console takes colour only on a terminal; a file stands in for one
  // here, so that every byte it sends can be read back.
  ScreenVideoMode();
  Terminal.OutputIsTerminal = terminal;

  size_t glyphs = 0;
  size_t written = 0;
  for (size_t i = 1; i + 1 < size; i += 2) {
    ScreenWriteByte(data[i], data[i + 1]);
    if (!Acts(data[i])) ++glyphs;
    if (++written == clearAfter) BiosSetVideoMode(0x03);
  }
  TerminalRestore();
  CheckOutput(ReadAll(fd), terminal, glyphs);
  TerminalAttach(-1, -1);
  close(fd);
  return 0;
}
