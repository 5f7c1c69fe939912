// Fuzzes the console's text handling on the simulated PC: the markup
// writer, the text-to-number conversion and the line-edited number read.
// Properties: no crash or sanitizer report, TextAttr back at its value after
// every call, conversions of the program's own number texts round-trip,
// the number read always ends.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>

#include "console/console.h"
#include "console/markup.h"
#include "console/number.h"
#include "console/text.h"
#include "platform/sim/model/sim_machine.h"

namespace {

void Check(bool holds) {
  if (!holds) std::abort();
}

void FuzzMarkup(uint8_t attr, const uint8_t* data, size_t size) {
  ShortString text(reinterpret_cast<const char*>(data), size);
  TextAttr = attr;
  WriteMarkup(text);
  Check(TextAttr == attr);
  WriteMarkupLine(text);
  Check(TextAttr == attr);
  Check(Machine.Console.CursorRow >= 0 && Machine.Console.CursorRow < 25);
  Check(Machine.Console.CursorColumn >= 0 && Machine.Console.CursorColumn < 80);
}

void FuzzConversion(const uint8_t* data, size_t size) {
  int32_t value;
  TextToNumber(ShortString(reinterpret_cast<const char*>(data), size), value);

  int32_t v = 0;
  std::memcpy(&v, data, size < 4 ? size : 4);
  int32_t back = 0;
  Check(TextToNumber(DecimalText(v), back) && back == v);
  uint32_t bits = static_cast<uint32_t>(v);
  ShortString hex =
      ShortString("$") + HexWord(static_cast<uint16_t>(bits >> 16)) + HexWord(static_cast<uint16_t>(bits));
  Check(TextToNumber(hex, back) && back == v);
  Check(TextToNumber(ShortString("-") + hex, back) && back == static_cast<int32_t>(0u - bits));
}

// Types the bytes and reads numbers, as the drive prompt does, until the
// input has ended; an armed Ctrl+Break may end the program on the way.
void FuzzNumberRead(uint8_t attr, uint8_t breakAt, const uint8_t* data, size_t size) {
  for (size_t i = 0; i < size; ++i) Machine.Console.Keys.push_back(data[i]);
  Machine.Console.BreakAtTakeCall = breakAt;
  TextAttr = attr;
  try {
    // Every read takes a token or finds the end of input; a token needs a
    // key, or a Ctrl+F that brings back at most a whole line of them.
    size_t maxReads = (size + 1) * 127;
    for (size_t reads = 0; !Machine.Console.Keys.empty() || reads == 0; ++reads) {
      Check(reads <= maxReads);
      int32_t value = 0;
      ConsoleReadNumber(value);
      ConsoleDiscardLine();
      uint16_t error = ConsoleIoResult();
      Check(error == 0 || error == 106);
      Check(error == 0 || value == 0);
      Check(TextAttr == attr);
    }
  } catch (const SimProgramExit& exit) {
    Check(exit.Code == 255 && breakAt != 0);
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 2) return 0;
  uint8_t attr = data[0];
  uint8_t breakAt = data[1] % 4 == 0 ? data[1] : 0;
  data += 2;
  size -= 2;

  SimReset();
  ConsoleStartup();
  FuzzMarkup(attr, data, size);
  FuzzConversion(data, size);
  Machine.Console = SimConsole{};
  ConsoleStartup();
  FuzzNumberRead(attr, breakAt, data, size);
  return 0;
}
