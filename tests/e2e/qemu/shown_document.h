#pragma once
// A JSON document read back from the guest's screen.
#include <nlohmann/json.hpp>

#include "screen.h"

// The document json-on-screen showed between its "[json]" and "[end]"
// lines, its blanks given back; null when the screen holds no document.
inline nlohmann::json ShownDocument(const Screen& shown) {
  const int first = shown.Find("[json]"), last = shown.Find("[end]");
  std::string text;
  if (first < 0 || last < 0) return nullptr;
  for (int row = first + 1; row < last; ++row) text += shown.Text(row);
  for (char& c : text)
    if (c == '~') c = ' ';
  return nlohmann::json::parse(text, nullptr, false);
}
