/*
 * Holds the console's shared record and attribute, sets both at start-up and hands out the pending
 * error.
 */
#include "console/console_state.h"

#include "console/console.h"
#include "platform/bios.h"
#include "platform/screen.h"

ConsoleRecord ConsoleState;
uint8_t TextAttr;

namespace {

constexpr uint8_t MonochromeTextMode = 0x07;
constexpr uint8_t BlinkBit = 0x80;

}  // namespace

void ConsoleStartup() {
  ConsoleState = ConsoleRecord{};
  uint8_t mode = ScreenVideoMode();
  // Modes 0-3 and 7 are text modes with the attribute layout we draw in.
  if (mode > VideoModeColourText && mode != MonochromeTextMode) BiosSetVideoMode(VideoModeColourText);
  // Read after any mode change; clearing bit 7 turns 87h into 07h.
  TextAttr = ScreenAttributeUnderCursor() & static_cast<uint8_t>(~BlinkBit);
}

uint16_t ConsoleIoResult() {
  uint16_t code = ConsoleState.PendingError;
  // Taking the error clears it, so output and number reads work again.
  ConsoleState.PendingError = 0;
  return code;
}
