#pragma once
// Pieces of text that messages are built from.
#include <cstdint>

#include "console/short_string.h"

// Decimal digits of v, a minus sign in front when negative, no blanks.
ShortString DecimalText(int32_t v);
// Exactly four upper-case hexadecimal digits.
ShortString HexWord(uint16_t v);
// The text without leading and trailing blanks (20h only).
ShortString TrimBlanks(const ShortString& text);
