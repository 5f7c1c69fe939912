#pragma once
// Reads the simulated screen back, as text or in the program's own colour
// markup, so that an expected row reads like the message that drew it.
//
// Markup rendering of a row, relative to a plain attribute P (07h unless
// given):
//  - Trailing blanks (20h) are cut, whatever their attribute; the rest of
//    the row is rendered cell by cell from column 0.
//  - The attribute in force starts as P. Before a cell whose attribute
//    differs from the one in force, "\N\" is emitted, N its attribute in
//    decimal, which is then in force. No code is emitted otherwise, so a row
//    all in P reads as its plain characters.
//  - A cell's character is emitted as its byte; a backslash cell is emitted
//    as "\\".
// So after a start in 07h, the row written by "\14\ 1) \2\Ok" reads
// "\14\ 1) \2\Ok", and one written by " 1) \7\Ok" reads " 1) Ok".
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

// Row 0 is the top of the screen.
std::string ScreenRow(int row, uint8_t plain = 0x07);

// Rows 0 up to the last one with anything but blanks on it (none for a
// blank screen), each rendered as ScreenRow does.
std::vector<std::string> ScreenUsedRows(uint8_t plain = 0x07);

// The characters of a row without attributes, trailing blanks cut.
std::string ScreenRowText(int row);

// Every row, rendered, one per line: for failure messages.
std::string ScreenDump(uint8_t plain = 0x07);

// The write log (every byte the program wrote to the screen, control bytes
// included), from entry first on: as bytes, or rendered in markup the way
// ScreenRow renders a row, except that nothing is cut.
std::string WrittenText(size_t first = 0);
std::string WrittenMarkup(uint8_t plain = 0x07, size_t first = 0);

// Fills the screen with blanks in attribute, as a DOS prompt in that colour
// leaves it: the console takes its start-up attribute from there.
void FillScreen(uint8_t attribute);
