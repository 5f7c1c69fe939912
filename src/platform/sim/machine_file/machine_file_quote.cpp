#include "platform/sim/machine_file/machine_file_quote.h"

#include <algorithm>
#include <cstdint>
#include <cstdio>

namespace machine_file {

namespace {

void AppendEscape(std::string& out, const char* format, unsigned value) {
  char text[8];
  std::snprintf(text, sizeof text, format, value);
  out += text;
}

// The length of the well-formed UTF-8 sequence at text[i] of two bytes or
// more (no overlong form, no surrogate, nothing above U+10FFFF) and its code
// point; 0 when the bytes there are not one.
size_t Utf8Sequence(std::string_view text, size_t i, uint32_t& code) {
  const auto byte = [&](size_t k) { return static_cast<uint8_t>(text[i + k]); };
  const uint8_t lead = byte(0);
  size_t length = 0;
  uint32_t least = 0;
  if (lead >= 0xC2 && lead <= 0xDF) {
    length = 2, least = 0x80, code = lead & 0x1Fu;
  } else if (lead >= 0xE0 && lead <= 0xEF) {
    length = 3, least = 0x800, code = lead & 0x0Fu;
  } else if (lead >= 0xF0 && lead <= 0xF4) {
    length = 4, least = 0x10000, code = lead & 0x07u;
  } else {
    return 0;
  }
  if (i + length > text.size()) return 0;
  for (size_t k = 1; k < length; ++k) {
    if ((byte(k) & 0xC0) != 0x80) return 0;
    code = code << 6 | (byte(k) & 0x3Fu);
  }
  if (code < least || code > 0x10FFFF || (code >= 0xD800 && code <= 0xDFFF)) return 0;
  return length;
}

}  // namespace

std::string Escape(std::string_view text) {
  // Most text is printable ASCII, kept as it is.
  if (std::all_of(text.begin(), text.end(), [](char c) { return c >= 0x20 && c < 0x7F; })) return std::string(text);
  std::string out;
  out.reserve(text.size());
  for (size_t i = 0; i < text.size();) {
    const uint8_t b = static_cast<uint8_t>(text[i]);
    uint32_t code = b;
    const size_t length = b < 0x80 ? 1 : Utf8Sequence(text, i, code);
    if (length == 0 || b < 0x20 || b == 0x7F) {
      AppendEscape(out, "\\x%02x", b);
      ++i;
      continue;
    }
    if (code >= 0x80 && code <= 0x9F) {
      AppendEscape(out, "\\u%04x", code);
    } else {
      out.append(text.substr(i, length));
    }
    i += length;
  }
  return out;
}

std::string Quote(std::string_view text) {
  std::string quoted = "\"";
  quoted += Escape(text);
  quoted += '"';
  return quoted;
}

}  // namespace machine_file
