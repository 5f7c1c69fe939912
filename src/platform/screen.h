#pragma once
// The 80x25 text screen. A byte is drawn at the cursor in the given
// attribute as its code-page-437 glyph and the cursor advances, wrapping at
// column 80 and scrolling at the bottom. Four bytes act instead of being
// drawn: 07h rings the bell, 08h moves left unless in the first column
// (erasing nothing), 0Ah moves down a line (scrolling on the last, the new
// line blank in the given attribute), 0Dh returns to the first column.
#include <cstdint>

constexpr int ScreenColumns = 80;
constexpr int ScreenRows = 25;

void ScreenWriteByte(uint8_t ch, uint8_t attribute);

// The attribute of the cell under the cursor, as the console finds it at
// start-up.
uint8_t ScreenAttributeUnderCursor();

// The BIOS video mode in force (03h: 80x25 colour text).
uint8_t ScreenVideoMode();
