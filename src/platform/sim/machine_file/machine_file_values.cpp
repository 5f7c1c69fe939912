/*
 * Turns JSON values into numbers, or into a Problem that names the place and the fault. The place
 * is built with Join and Item on the way down and handed to the checks, which return nullopt when
 * the value is good. Keys and strings from the file are escaped or quoted before they enter a
 * message.
 */
#include "platform/sim/machine_file/machine_file_values.h"

#include <algorithm>
#include <sstream>
#include <vector>

#include "platform/outside_text.h"

namespace machine_file {

using nlohmann::json;

std::string Message(const Problem& problem) { return problem.Place + ": " + problem.What; }

// Only key is escaped here; place is taken as Join and Item built it.
std::string Join(const std::string& place, const std::string& key) {
  return place.empty() ? EscapedText(key) : place + "." + EscapedText(key);
}
std::string Item(const std::string& place, size_t index) { return place + "[" + std::to_string(index) + "]"; }

std::string Hex(uint64_t v) {
  std::ostringstream out;
  out << std::uppercase << std::hex << v << "h";
  return out.str();
}

// Once the suffix is accepted, value changes even if the result is false: "12xh" leaves 12h in it.
bool ParseHexText(const std::string& text, uint64_t& value) {
  // At least two characters, so that a lone "h" is not read as zero.
  if (text.size() < 2 || (text.back() != 'h' && text.back() != 'H')) return false;
  value = 0;
  for (size_t i = 0; i + 1 < text.size(); ++i) {
    char c = text[i];
    int digit = c >= '0' && c <= '9'   ? c - '0'
                : c >= 'A' && c <= 'F' ? c - 'A' + 10
                : c >= 'a' && c <= 'f' ? c - 'a' + 10
                                       : -1;
    if (digit < 0) return false;
    value = value * 16 + static_cast<uint64_t>(digit);
    // Tested after each digit, so the 64-bit product cannot wrap however long the text is. Leading
    // zeros cost nothing: "0000000001h" is 1.
    if (value > 0xFFFFFFFFull) return false;
  }
  return true;
}

namespace {

std::string Range(uint64_t low, uint64_t high) {
  return "a number from " + std::to_string(low) + " to " + std::to_string(high) + " (" + Hex(low) + " to " + Hex(high) +
         ")";
}

}  // namespace

// out is written before the range test, so use it only when nullopt comes back.
std::optional<Problem> ParseNumber(const json& value, const std::string& place, uint64_t low, uint64_t high,
                                   uint64_t& out) {
  // This test must come first, as is_number_integer is true for unsigned values too. The parser
  // stores integers from 0 up as unsigned, which leaves the negative ones for the next branch.
  if (value.is_number_unsigned()) {
    out = value.get<uint64_t>();
  } else if (value.is_number_integer()) {
    return Problem{place, std::to_string(value.get<int64_t>()) + " is out of range; use " + Range(low, high)};
  } else if (value.is_string()) {
    const std::string& text = value.get_ref<const std::string&>();
    if (!ParseHexText(text, out)) {
      return Problem{
          place,
          QuotedText(text) +
              " is not a number; write a JSON integer or hexadecimal digits with an h suffix, like \"1F0h\""};
    }
  } else {
    // Fractions and exponent forms land here too: the parser stores 1e3 as a floating-point
    // number.
    return Problem{place, "must be a JSON integer or a hexadecimal string with an h suffix, like \"1F0h\""};
  }
  if (out < low || out > high)
    return Problem{place, std::to_string(out) + " (" + Hex(out) + ") is out of range; use " + Range(low, high)};
  return std::nullopt;
}

// Call after ExpectObject: key() throws on the items of a list.
std::optional<Problem> CheckKeys(const json& object, const std::string& place,
                                 std::initializer_list<std::string_view> known) {
  for (auto it = object.begin(); it != object.end(); ++it) {
    if (std::find(known.begin(), known.end(), it.key()) == known.end()) {
      std::vector<std::string_view> sorted(known);
      std::sort(sorted.begin(), sorted.end());
      std::string list;
      for (std::string_view k : sorted) list += (list.empty() ? "\"" : ", \"") + std::string(k) + "\"";
      return Problem{Join(place, it.key()), "unknown key; the keys allowed here are " + list};
    }
  }
  return std::nullopt;
}

std::optional<Problem> ExpectObject(const json& value, const std::string& place) {
  if (!value.is_object()) return Problem{place, "must be a JSON object ({ ... })"};
  return std::nullopt;
}

std::optional<Problem> ExpectArray(const json& value, const std::string& place) {
  if (!value.is_array()) return Problem{place, "must be a JSON list ([ ... ])"};
  return std::nullopt;
}

}  // namespace machine_file
