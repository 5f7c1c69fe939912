/*
 * Translates one character into the key to press and the Shift state, by range for letters and
 * digits and by table for the rest. The table holds both characters of a punctuation key under the
 * same key name, told apart by the flag.
 */
#include "pc_keyboard.h"

#include <map>
#include <utility>

bool QemuKeyFor(char c, std::string& key, bool& shift) {
  static const std::map<char, std::pair<const char*, bool>> keys = {
      {' ', {"spc", false}},
      {'\r', {"ret", false}},
      {'-', {"minus", false}},
      {'=', {"equal", false}},
      {'[', {"bracket_left", false}},
      {']', {"bracket_right", false}},
      {';', {"semicolon", false}},
      {'\'', {"apostrophe", false}},
      {'`', {"grave_accent", false}},
      {'\\', {"backslash", false}},
      {',', {"comma", false}},
      {'.', {"dot", false}},
      {'/', {"slash", false}},
      {'!', {"1", true}},
      {'@', {"2", true}},
      {'#', {"3", true}},
      {'$', {"4", true}},
      {'%', {"5", true}},
      {'^', {"6", true}},
      {'&', {"7", true}},
      {'*', {"8", true}},
      {'(', {"9", true}},
      {')', {"0", true}},
      {'_', {"minus", true}},
      {'+', {"equal", true}},
      {'{', {"bracket_left", true}},
      {'}', {"bracket_right", true}},
      {':', {"semicolon", true}},
      {'"', {"apostrophe", true}},
      {'~', {"grave_accent", true}},
      {'|', {"backslash", true}},
      {'<', {"comma", true}},
      {'>', {"dot", true}},
      {'?', {"slash", true}},
  };
  // Lower-case letters and digits are their own key names.
  if ((c >= 'a' && c <= 'z') || (c >= '0' && c <= '9')) {
    key = std::string(1, c);
    shift = false;
    return true;
  }
  if (c >= 'A' && c <= 'Z') {
    // Key names are lower case, so 'Q' becomes "q" with Shift held.
    key = std::string(1, static_cast<char>(c - 'A' + 'a'));
    shift = true;
    return true;
  }
  auto it = keys.find(c);
  // key and shift keep their old values here, so callers must check the result first.
  if (it == keys.end()) return false;
  key = it->second.first;
  shift = it->second.second;
  return true;
}
