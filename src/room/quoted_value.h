#pragma once
// A quoted value of a room message: a JSON string, its escapes undone.
#include <cstddef>
#include <string>
#include <string_view>

// text starts after the opening double quote. Undoes \" \\ \/ \b \f \n \r
// \t and \uXXXX (a surrogate pair as one character) into out, as UTF-8,
// up to the closing quote, and returns how many bytes of text that took,
// the closing quote included. Bytes from 80h up stand as they are. Returns
// 0, with why in error, for an unknown escape, a surrogate without its
// other half, a control byte that is not escaped, or no closing quote.
size_t DecodeQuotedValue(std::string_view text, std::string& out, std::string& error);
