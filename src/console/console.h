#pragma once
// The console the program writes to and reads from: an 80x25 text screen
// with a cursor, and a keyboard. Ctrl+Break is checked at every write and
// key read: it empties the keyboard buffer, writes "^C" and a line end, and
// ends the program with exit code 255.
#include <cstdint>

#include "console/short_string.h"

// The current text attribute: bits 0-3 foreground, 4-6 background, 7 blink.
extern uint8_t TextAttr;

// Takes TextAttr from the cell under the cursor (blink bit cleared), after
// switching a video mode other than 0-3 or 7 to mode 3; clears any pending
// I/O error.
void ConsoleStartup();

// Plain output at the cursor in TextAttr.
void ConsoleWriteText(const ShortString& text);
void ConsoleWriteChar(uint8_t ch);
// Decimal digits, a minus sign when negative, blanks in front up to width.
void ConsoleWriteInt(int32_t value, int width);
// The bytes 0Dh 0Ah.
void ConsoleWriteLineEnd();

// Reads one number from the typed line (line editor, token, conversion),
// without I/O checking: a token that is no number leaves error 106 pending
// and value 0; the end of input before any token gives 0 without error.
void ConsoleReadNumber(int32_t& value);
// Discards the rest of the typed line, line end included.
void ConsoleDiscardLine();
// The pending I/O error code, 0 when none; the query clears it.
uint16_t ConsoleIoResult();

// Does not wait: true when a key, or the second half of one, is waiting.
bool ConsoleKeyPressed();
// Waits for a key; the character without echo (00h then the scan code for a
// key without a character).
uint8_t ConsoleReadKey();
