#include "platform/sim/machine_file/machine_file_syntax.h"

#include <set>
#include <vector>

#include <nlohmann/json.hpp>

#include "platform/outside_text.h"

namespace machine_file {

namespace {

using nlohmann::json;

// The deepest a good machine file goes is a fault of a drive of a channel:
// seven levels. The limit leaves room and bounds the pass's memory.
constexpr size_t MaxNestingDepth = 16;

// "line 2, column 17", as nlohmann counts: both from 1, columns in bytes.
std::string LineAndColumn(const std::string& text, size_t offset) {
  size_t line = 1, lineStart = 0;
  for (size_t i = 0; i < offset; ++i) {
    if (text[i] == '\n') ++line, lineStart = i + 1;
  }
  return "line " + std::to_string(line) + ", column " + std::to_string(offset - lineStart + 1);
}

// nlohmann says "[json.exception.parse_error.101] parse error at line 2,
// column 17: syntax error ..."; the place goes first, as in every other
// message, and the bytes it quotes from the file ("last read: ...") are
// escaped.
Problem SyntaxError(const std::string& what) {
  std::string text = what;
  const size_t cut = text.find("] ");
  if (cut != std::string::npos) text = text.substr(cut + 2);
  const std::string lead = "parse error at ";
  const size_t colon = text.find(": ");
  if (text.rfind(lead, 0) == 0 && colon != std::string::npos) {
    return Problem{text.substr(lead.size(), colon - lead.size()),
                   "not valid JSON: " + EscapedText(text.substr(colon + 2))};
  }
  return Problem{"", "not valid JSON: " + EscapedText(text)};
}

// Follows the events of nlohmann's parser, knowing at each the place of
// the value being read, and every key of each open object.
class SyntaxCheck {
 public:
  std::optional<Problem> Found;  // the first fault

  bool null() { return ValueDone(); }
  bool boolean(bool) { return ValueDone(); }
  bool number_integer(json::number_integer_t) { return ValueDone(); }
  bool number_unsigned(json::number_unsigned_t) { return ValueDone(); }
  bool number_float(json::number_float_t, const json::string_t&) { return ValueDone(); }
  bool string(json::string_t&) { return ValueDone(); }
  bool binary(json::binary_t&) { return ValueDone(); }

  bool start_object(std::size_t) {
    if (TooDeep()) return false;
    OpenLevels.push_back(Level{});
    return true;
  }
  bool key(json::string_t& key) {
    Level& object = OpenLevels.back();
    object.Key = key;
    // A duplicate does not stop the pass: a syntax error later in the text
    // is the one to report.
    if (!object.Keys.insert(key).second && !Duplicate) {
      Duplicate = Problem{Place(), "is given twice in the same object; keep one"};
    }
    return true;
  }
  bool end_object() { return EndLevel(); }

  bool start_array(std::size_t) {
    if (TooDeep()) return false;
    OpenLevels.emplace_back();
    OpenLevels.back().IsArray = true;
    return true;
  }
  bool end_array() { return EndLevel(); }

  bool parse_error(std::size_t, const std::string& lastToken, const nlohmann::detail::exception& error) {
    if (error.id == 406) {  // out_of_range.406: a number beyond a double, like 1e999
      Found = Problem{Place(),
                      EscapedText(lastToken) +
                          " is too large a number; write a JSON integer or a hexadecimal string with an h suffix, "
                          "like \"1F0h\""};
    } else {
      Found = SyntaxError(error.what());
    }
    return false;
  }

  void Finish() {
    if (!Found) Found = Duplicate;
  }

 private:
  struct Level {
    bool IsArray = false;
    size_t Index = 0;            // of the array's item being read
    std::string Key;             // of the object's value being read
    std::set<std::string> Keys;  // of the object so far
  };

  // The place of the value being read: "channels[0].drives[1].unit".
  std::string Place() const {
    std::string place;
    for (const Level& level : OpenLevels) place = level.IsArray ? Item(place, level.Index) : Join(place, level.Key);
    return place.empty() ? "the top level" : place;
  }

  // Every open level costs memory, and a file of brackets alone would cost a
  // hundred times its size: the pass stops at the first level past the
  // limit, naming the place.
  bool TooDeep() {
    if (OpenLevels.size() < MaxNestingDepth) return false;
    Found = Problem{Place(),
                    "nested more than " + std::to_string(MaxNestingDepth) +
                        " lists and objects deep; no machine file needs that many, so look for a [ or { too many"};
    return true;
  }

  bool ValueDone() {
    if (!OpenLevels.empty() && OpenLevels.back().IsArray) ++OpenLevels.back().Index;
    return true;
  }

  bool EndLevel() {
    OpenLevels.pop_back();
    return ValueDone();
  }

  std::vector<Level> OpenLevels;
  std::optional<Problem> Duplicate;
};

}  // namespace

std::optional<Problem> CheckSyntax(const std::string& text) {
  if (const size_t at = text.find('\0'); at != std::string::npos)
    return Problem{LineAndColumn(text, at), "a NUL byte (00h); a machine file is JSON text, which never holds one"};
  SyntaxCheck check;
  json::sax_parse(text, &check);
  check.Finish();
  return check.Found;
}

}  // namespace machine_file
