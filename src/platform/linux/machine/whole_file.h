#pragma once
// A small file the kernel writes (/proc, /sys), read whole.
#include <fstream>
#include <sstream>
#include <string>

// False, with errno from the open, when path cannot be opened.
inline bool ReadWholeFile(const std::string& path, std::string& text) {
  std::ifstream in(path, std::ios::binary);
  if (!in) return false;
  std::ostringstream all;
  all << in.rdbuf();
  text = all.str();
  return true;
}
