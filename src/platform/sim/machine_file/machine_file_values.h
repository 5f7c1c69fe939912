#pragma once
// The values every section of a machine file is written in, read one way.
// A failed read names its place in the file ("channels[0].drives[1].unit")
// and what is wrong there; the user sees it as "place: what".
#include <cstddef>
#include <cstdint>
#include <initializer_list>
#include <optional>
#include <string>
#include <string_view>

#include <nlohmann/json.hpp>

namespace machine_file {

struct Problem {
  std::string Place;
  std::string What;
};

// "place: what".
std::string Message(const Problem& problem);

// The place of a key inside an object at place ("channels[0]" and "base":
// "channels[0].base"; at the top level the key alone), and of an item of
// the list at place ("channels[2]"). The key is the file's text: escaped.
std::string Join(const std::string& place, const std::string& key);
std::string Item(const std::string& place, size_t index);

// v in hexadecimal with an h suffix, capitals: 1F0h.
std::string Hex(uint64_t v);

// Hexadecimal digits with an h suffix ("1F0h"), up to 32 bits.
bool ParseHexText(const std::string& text, uint64_t& value);

// A JSON integer or a hexadecimal string, within [low, high].
std::optional<Problem> ParseNumber(const nlohmann::json& value, const std::string& place, uint64_t low, uint64_t high,
                                   uint64_t& out);

// A key of object that is not among known, with the keys allowed.
std::optional<Problem> CheckKeys(const nlohmann::json& object, const std::string& place,
                                 std::initializer_list<std::string_view> known);

std::optional<Problem> ExpectObject(const nlohmann::json& value, const std::string& place);
std::optional<Problem> ExpectArray(const nlohmann::json& value, const std::string& place);

}  // namespace machine_file
