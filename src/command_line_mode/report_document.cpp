/*
 * Reads a JSON report back into plain facts about the run and its drives. The small readers look
 * up one key each and throw FieldProblem, with the path of the field, when its type or content is
 * wrong; a missing key is mostly accepted and leaves the fact at its default. ReadDocument checks
 * the format version before it looks at the drives. ReadRunFacts is the only way in and turns both
 * FieldProblem and the JSON library's exceptions into one line of text, so neither of these leaves
 * it.
 */
#include "command_line_mode/report_document.h"

#include <cstdint>

#include <nlohmann/json.hpp>

#include "platform/outside_text.h"

namespace {

using Json = nlohmann::json;

// The documents of this layout: json_format_version [1, minor].
constexpr int FormatMajor = 1;

// A field that cannot be read as the lines need it: where, and why.
struct FieldProblem {
  std::string Place, Why;
};

// A word of the document that stands unquoted in a message (an address, an
// outcome): printable ASCII without a blank, a quote, a backslash or "=".
bool IsWord(const std::string& text) {
  if (text.empty()) return false;
  for (const char c : text)
    if (c <= ' ' || c > '~' || c == '"' || c == '\\' || c == '=') return false;
  return true;
}

void Text(const Json& object, const char* key, const std::string& place, std::string& out) {
  const auto it = object.find(key);
  if (it == object.end()) return;
  if (!it->is_string()) throw FieldProblem{place + "." + key, "must be a string"};
  out = it->get<std::string>();
}

void Word(const Json& object, const char* key, const std::string& place, std::string& out) {
  Text(object, key, place, out);
  // The test for the key lets a missing word pass, while one that is present but empty is refused
  // by IsWord.
  if (object.contains(key) && !IsWord(out)) throw FieldProblem{place + "." + key, QuotedText(out) + " is not one word"};
}

// A missing key leaves out without a value, so "not reported" stays distinct from false.
void Flag(const Json& object, const char* key, const std::string& place, std::optional<bool>& out) {
  const auto it = object.find(key);
  if (it == object.end()) return;
  if (!it->is_boolean()) throw FieldProblem{place + "." + key, "must be true or false"};
  out = it->get<bool>();
}

const Json* Object(const Json& object, const char* key, const std::string& place) {
  const auto it = object.find(key);
  if (it == object.end()) return nullptr;
  if (!it->is_object()) throw FieldProblem{place + "." + key, "must be an object"};
  // Points into the parsed document and owns nothing, so it must not be used after that document
  // is gone.
  return &*it;
}

DriveFacts ReadDrive(const Json& drive, const std::string& place) {
  if (!drive.is_object()) throw FieldProblem{place, "must be an object"};
  DriveFacts facts;
  if (const Json* device = Object(drive, "device", place)) Word(*device, "name", place + ".device", facts.Address);
  Text(drive, "model_name", place, facts.Model);
  Text(drive, "serial_number", place, facts.Serial);
  // Word accepts a missing key, so the one field each drive must have needs its own test.
  if (!drive.contains("outcome")) throw FieldProblem{place + ".outcome", "is missing"};
  Word(drive, "outcome", place, facts.Outcome);
  if (const Json* autoOffline = Object(drive, "auto_offline", place)) {
    const std::string at = place + ".auto_offline";
    Flag(*autoOffline, "supported", at, facts.Supported);
    Flag(*autoOffline, "enabled", at, facts.Enabled);
    Flag(*autoOffline, "enabled_before", at, facts.EnabledBefore);
    Flag(*autoOffline, "enabled_after", at, facts.EnabledAfter);
  }
  return facts;
}

void ReadDocument(const Json& document, RunFacts& run) {
  if (!document.is_object()) throw FieldProblem{"the document", "must be an object"};
  const auto version = document.find("json_format_version");
  // The order of the tests matters: the array must be known to be non-empty before its first
  // element is read, and that element an integer before get. [1, 7] passes, [2, 0] does not.
  if (version == document.end() || !version->is_array() || version->empty() || !(*version)[0].is_number_integer() ||
      (*version)[0].get<int64_t>() != FormatMajor)
    throw FieldProblem{"json_format_version", "must be [1, n]: the layout this program writes and reads"};
  const auto drives = document.find("drives");
  if (drives == document.end() || !drives->is_array()) throw FieldProblem{"drives", "must be an array"};
  // The index becomes part of the place, so a wrong name in the third drive is reported as
  // "drives[2].device.name: must be a string".
  for (size_t i = 0; i < drives->size(); ++i)
    run.Drives.push_back(ReadDrive((*drives)[i], "drives[" + std::to_string(i) + "]"));
  const auto notReached = document.find("not_reached");
  // Unlike drives, this array may be missing, and the run then has no such notes.
  if (notReached == document.end()) return;
  if (!notReached->is_array()) throw FieldProblem{"not_reached", "must be an array"};
  for (size_t i = 0; i < notReached->size(); ++i) {
    const Json& text = (*notReached)[i];
    if (!text.is_string()) throw FieldProblem{"not_reached[" + std::to_string(i) + "]", "must be a string"};
    run.NotReached.push_back(text.get<std::string>());
  }
}

}  // namespace

bool ReadRunFacts(const std::string& text, RunFacts& run, std::string& why) {
  run = RunFacts{};
  try {
    // The parsed document is a temporary that lives until ReadDocument returns; run keeps copies
    // of its strings, not references.
    ReadDocument(Json::parse(text), run);
    return true;
  } catch (const Json::exception& e) {
    // nlohmann says "[json.exception.parse_error.101] parse error at ...".
    const std::string what = e.what();
    // Cuts off the library's bracketed tag, so that "[json.exception.parse_error.101] parse error"
    // becomes "parse error"; without a tag the whole text is kept.
    const size_t cut = what.find("] ");
    why = "not valid JSON: " + EscapedText(cut == std::string::npos ? what : what.substr(cut + 2));
  } catch (const FieldProblem& p) {
    why = p.Place + ": " + p.Why;
  }
  // Drives read before the failure are dropped, so the caller gets either the whole run or an
  // empty one.
  run = RunFacts{};
  return false;
}
