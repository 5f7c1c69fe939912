#pragma once
// The PC's own screen as QEMU's monitor shows it: the BIOS text screen's
// cells from a dump of video memory, and the UEFI framebuffer from a screen
// dump, read as the framebuffer console's 8x16 cells.
#include <string>

#include "screen.h"

// The output of the monitor's "xp /2000xh 0xb8000": lines of
// "00000000000b8000: 0x0b4b 0x0b65 ...", per cell the character in the low
// byte and the attribute in the high byte, row by row.
Screen ParseVideoMemory(const std::string& dump);

// A binary PPM screen dump (P6) read as cells of 8x16 pixels in the Linux
// console's default palette: a cell of two colours shows '*' in them, the
// one with fewer pixels the foreground; a cell of one colour is a blank in
// it. Characters cannot be told apart.
Screen ParseFramebuffer(const std::string& ppm);

// Whether the framebuffer's row shows markup's colours: every non-blank
// character of markup on a cell with a glyph in that attribute, every blank
// on a blank cell of its background. Cells past the text are not looked at.
bool CellColoursMatch(const Screen& cells, int row, const std::string& markup);
