#pragma once
// The operator's side of the simulated keyboard. Keys are queued bytes, read
// in order; the input ends once the queue is empty. Enter is "\r" (0Dh);
// a key without a character is "\0" and its scan code, e.g. Up is
// std::string_view("\0\x48", 2).
#include <string_view>

// Queues every byte of keys behind those already queued.
void TypeKeys(std::string_view keys);

// Queues a Ctrl+Break press: it is noted when the program next asks the
// keyboard for a key after reading everything queued before it, and taken
// at the console's next break check (the key read that follows, or the
// next console write).
void TypeBreak();

// Makes Ctrl+Break be found at the n-th break check from now on (1 = the
// next one). Each console write call is one check (a markup text makes one
// per run of text it writes); each key read, ConsoleReadKey or a key of the
// number read's line editor, makes two: before it waits and after.
void BreakAtCheck(int n);

// The operator waits: the next count "key pressed" polls answer false.
void IdleForPolls(int count);
