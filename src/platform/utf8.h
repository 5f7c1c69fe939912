#pragma once
// UTF-8 as RFC 3629 defines it: no overlong form, no surrogate (U+D800 to
// U+DFFF), nothing above U+10FFFF.
#include <cstddef>
#include <cstdint>
#include <string_view>

// The length (1 to 4) of the well-formed sequence at text[i], with its code
// point in code; 0 when the bytes there are not one (code then undefined).
size_t Utf8Sequence(std::string_view text, size_t i, uint32_t& code);
