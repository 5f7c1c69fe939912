#pragma once
// The keyboard as the BIOS delivers it: one character per read; a key
// without a character (an arrow, a function key) comes as two reads, 00h
// and then its scan code.
#include <cstdint>

// Does not wait. True when a character (or the second half of a key) is
// waiting, and also once the input has ended, so that the read that follows
// learns of the end instead of the caller polling forever.
bool KeyboardKeyWaiting();

// Waits for the next character and stores it in key. False when the input
// has ended (a file or pipe at its end): no character will ever come.
bool KeyboardReadKey(uint8_t& key);

// True when Ctrl+Break was pressed since the last call; the note is cleared.
bool KeyboardTakeBreak();

// Empties the type-ahead buffer.
void KeyboardFlush();
