/*
 * Makes outside text printable in one pass over its UTF-8 sequences; both public functions share
 * Escape and differ in the quoted flag.
 */
#include "platform/outside_text.h"

#include <algorithm>
#include <cstdint>
#include <cstdio>

#include "platform/utf8.h"

namespace {

void AppendEscape(std::string& out, const char* format, unsigned value) {
  char text[8];
  std::snprintf(text, sizeof text, format, value);
  out += text;
}

// The escaped text, and with quoted, \" and \\ for a double quote and a
// backslash.
std::string Escape(std::string_view text, bool quoted) {
  // Bytes from 80h up fail this test whether char is signed or not, so they reach the decoder
  // below.
  const auto plain = [quoted](char c) { return c >= 0x20 && c < 0x7F && !(quoted && (c == '"' || c == '\\')); };
  // Most text is printable ASCII, kept as it is.
  if (std::all_of(text.begin(), text.end(), plain)) return std::string(text);
  std::string out;
  out.reserve(text.size());
  for (size_t i = 0; i < text.size();) {
    const uint8_t b = static_cast<uint8_t>(text[i]);
    uint32_t code = 0;
    const size_t length = Utf8Sequence(text, i, code);
    // A length of 0 marks invalid UTF-8: one byte is escaped and decoding resumes at the very next
    // one.
    if (length == 0 || b < 0x20 || b == 0x7F) {
      AppendEscape(out, "\\x%02x", b);
      ++i;
      continue;
    }
    if (code >= 0x80 && code <= 0x9F) {
      AppendEscape(out, "\\u%04x", code);
    } else {
      if (quoted && (b == '"' || b == '\\')) out += '\\';
      out.append(text.substr(i, length));
    }
    i += length;
  }
  return out;
}

}  // namespace

std::string EscapedText(std::string_view text) { return Escape(text, false); }

std::string QuotedText(std::string_view text) { return '"' + Escape(text, true) + '"'; }
