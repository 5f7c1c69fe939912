// The 80x25 text screen on a terminal: each byte drawn as its code-page-437
// glyph in UTF-8, the attribute as ANSI colour when the screen is a
// terminal. No byte written by the program reaches the terminal as a
// control sequence of its own: only bell, backspace, line feed and carriage
// return act, and the colour changes are ours.
#include "platform/screen.h"

#include <sys/stat.h>

#include <algorithm>
#include <cstdio>
#include <cstring>

#include "platform/ansi_colour.h"
#include "platform/bios.h"
#include "platform/cp437.h"
#include "platform/linux/console/terminal_state.h"
#include "platform/linux/console/virtual_console.h"

namespace {

constexpr uint8_t PlainAttribute = 0x07;  // grey on black

// ESC[0;<fg>;<bg>[;5]m for a PC attribute byte.
int SelectGraphic(uint8_t attribute, char* out) {
  int fg = AnsiForeground(attribute);
  int bg = 40 + AnsiColour[(attribute >> 4) & 0x07];
  return std::snprintf(out, 16, "\x1b[0;%d;%d%sm", fg, bg, (attribute & 0x80) ? ";5" : "");
}

}  // namespace

void ScreenWriteByte(uint8_t ch, uint8_t attribute) {
  TerminalStart();
  TerminalState& s = Terminal;
  char out[32];
  int n = 0;
  switch (ch) {
    case 0x07: out[n++] = '\a'; break;
    case 0x08:
      if (s.Column > 0) {
        out[n++] = '\b';
        --s.Column;
      }
      break;
    case 0x0A: out[n++] = '\n'; break;
    case 0x0D:
      out[n++] = '\r';
      s.Column = 0;
      break;
    default: {
      if (s.OutputIsTerminal && s.LastAttribute != attribute) {
        n += SelectGraphic(attribute, out + n);
        s.LastAttribute = attribute;
        s.ColourUsed = true;
      }
      const char* glyph = Cp437Glyph(ch);
      size_t length = std::strlen(glyph);
      std::copy_n(glyph, length, out + n);
      n += static_cast<int>(length);
      // The PC cursor leaves the last column for the next line at once; a
      // terminal would hold it there until the next character.
      if (++s.Column == ScreenColumns) {
        out[n++] = '\r';
        out[n++] = '\n';
        s.Column = 0;
      }
    }
  }
  if (n > 0) TerminalWrite(out, static_cast<size_t>(n));
}

// A Linux virtual console shows its cells to root in its screen device;
// any other terminal cannot report the cell under its cursor, and the PC's
// usual grey on black stands in.
uint8_t ScreenAttributeUnderCursor() {
  TerminalStart();
  struct stat screen {};
  char device[32];
  uint8_t attribute = 0;
  if (fstat(Terminal.OutputFd, &screen) == 0 && S_ISCHR(screen.st_mode) &&
      VirtualConsoleScreenDevice(screen.st_rdev, device, sizeof device) &&
      ScreenDeviceAttributeUnderCursor(device, attribute))
    return attribute;
  return PlainAttribute;
}

uint8_t ScreenVideoMode() {
  TerminalStart();
  return VideoModeColourText;
}

// A mode set clears the screen to grey on black and homes the cursor. Plain
// output (a file, a pipe) starts a fresh line instead.
void BiosSetVideoMode(uint8_t) {
  TerminalStart();
  TerminalState& s = Terminal;
  if (s.OutputIsTerminal) {
    static constexpr char grey[] = "\x1b[0;37;40m";
    static constexpr char clear[] = "\x1b[2J\x1b[H";
    if (s.LastAttribute != PlainAttribute) TerminalWrite(grey, sizeof grey - 1);
    TerminalWrite(clear, sizeof clear - 1);
    s.LastAttribute = PlainAttribute;
    s.ColourUsed = true;
  } else if (s.Column != 0) {
    TerminalWrite("\r\n", 2);
  }
  s.Column = 0;
}
