#pragma once
// Text to number: leading blanks skipped, an optional sign, then decimal
// digits (-2147483648 to 2147483647) or "$" and up to 32 bits of
// hexadecimal digits; nothing may follow. False when the text is no number.
#include <cstdint>

#include "console/short_string.h"

bool TextToNumber(const ShortString& text, int32_t& value);
