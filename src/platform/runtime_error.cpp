#include "platform/runtime_error.h"

#include "platform/process.h"
#include "platform/screen.h"

namespace {

// Written as DOS writes its messages through the BIOS teletype: each
// character keeps the attribute of the cell it lands on.
void Put(uint8_t ch) { ScreenWriteByte(ch, ScreenAttributeUnderCursor()); }

void PutText(const char* text) {
  for (; text && *text; ++text) Put(static_cast<uint8_t>(*text));
}

void PutDecimal(uint16_t value) {
  char digits[5];
  int count = 0;
  do {
    digits[count++] = static_cast<char>('0' + value % 10);
    value = static_cast<uint16_t>(value / 10);
  } while (value != 0);
  while (count > 0) Put(static_cast<uint8_t>(digits[--count]));
}

}  // namespace

void RuntimeError(uint16_t code, const char* operation, const char* subject) {
  PutText("Runtime error ");
  PutDecimal(code);
  PutText(" at ");
  PutText(operation);
  if (subject && *subject) {
    Put('(');
    PutText(subject);
    Put(')');
  }
  PutText(".\r\n");
  ProcessExit(static_cast<uint8_t>(code));
}
