#pragma once
// The glyphs of code page 437 in UTF-8, one for every byte: the PC draws
// the control codes 01h-1Fh and 7Fh as symbols too, and 00h as a blank.
#include <cstdint>

const char* Cp437Glyph(uint8_t ch);
