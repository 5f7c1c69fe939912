#include "room/quoted_value.h"

#include <cstdint>

namespace {

constexpr uint32_t HighSurrogateFirst = 0xD800, LowSurrogateFirst = 0xDC00, SurrogateEnd = 0xE000;

bool IsHigh(uint32_t code) { return code >= HighSurrogateFirst && code < LowSurrogateFirst; }
bool IsLow(uint32_t code) { return code >= LowSurrogateFirst && code < SurrogateEnd; }

// The four hex digits of \uXXXX at text[at]; false when they are not.
bool HexCode(std::string_view text, size_t at, uint32_t& code) {
  if (at + 4 > text.size()) return false;
  code = 0;
  for (size_t i = at; i < at + 4; ++i) {
    const char c = text[i];
    uint32_t digit = 0;
    if (c >= '0' && c <= '9') {
      digit = c - '0';
    } else if (c >= 'a' && c <= 'f') {
      digit = c - 'a' + 10;
    } else if (c >= 'A' && c <= 'F') {
      digit = c - 'A' + 10;
    } else {
      return false;
    }
    code = code * 16 + digit;
  }
  return true;
}

void AppendUtf8(std::string& out, uint32_t code) {
  if (code < 0x80) {
    out += char(code);
  } else if (code < 0x800) {
    out += char(0xC0 | (code >> 6));
    out += char(0x80 | (code & 0x3F));
  } else if (code < 0x10000) {
    out += char(0xE0 | (code >> 12));
    out += char(0x80 | ((code >> 6) & 0x3F));
    out += char(0x80 | (code & 0x3F));
  } else {
    out += char(0xF0 | (code >> 18));
    out += char(0x80 | ((code >> 12) & 0x3F));
    out += char(0x80 | ((code >> 6) & 0x3F));
    out += char(0x80 | (code & 0x3F));
  }
}

// The \u escape at text[at] (its backslash), a surrogate pair taken whole;
// returns its length, or 0 with error.
size_t DecodeUnicodeEscape(std::string_view text, size_t at, std::string& out, std::string& error) {
  uint32_t code = 0;
  if (!HexCode(text, at + 2, code)) {
    error = "a \\u escape without four hex digits";
    return 0;
  }
  if (IsLow(code)) {
    error = "a \\u escape that is the second half of a surrogate pair alone";
    return 0;
  }
  if (!IsHigh(code)) {
    AppendUtf8(out, code);
    return 6;
  }
  uint32_t low = 0;
  if (text.substr(at + 6, 2) != "\\u" || !HexCode(text, at + 8, low) || !IsLow(low)) {
    error = "a \\u escape that is the first half of a surrogate pair alone";
    return 0;
  }
  AppendUtf8(out, 0x10000 + ((code - HighSurrogateFirst) << 10) + (low - LowSurrogateFirst));
  return 12;
}

char SimpleEscape(char c) {
  switch (c) {
    case '"': return '"';
    case '\\': return '\\';
    case '/': return '/';
    case 'b': return '\b';
    case 'f': return '\f';
    case 'n': return '\n';
    case 'r': return '\r';
    case 't': return '\t';
    default: return 0;
  }
}

}  // namespace

size_t DecodeQuotedValue(std::string_view text, std::string& out, std::string& error) {
  out.clear();
  for (size_t i = 0; i < text.size();) {
    const char c = text[i];
    if (c == '"') return i + 1;
    if (static_cast<unsigned char>(c) < 0x20) {
      error = "a control byte inside the quotes that is not escaped";
      return 0;
    }
    if (c != '\\') {
      out += c;
      ++i;
      continue;
    }
    if (i + 1 == text.size()) break;
    if (text[i + 1] == 'u') {
      const size_t length = DecodeUnicodeEscape(text, i, out, error);
      if (length == 0) return 0;
      i += length;
      continue;
    }
    const char plain = SimpleEscape(text[i + 1]);
    if (plain == 0) {
      const char after = text[i + 1];
      error = after > 0x20 && after < 0x7F ? "an unknown escape \\" + std::string(1, after) : "an unknown escape";
      return 0;
    }
    out += plain;
    i += 2;
  }
  error = "no closing double quote";
  return 0;
}
