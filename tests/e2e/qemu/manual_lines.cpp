/*
 * Lifts a fenced block out of a Markdown manual and swaps words in it. The block is found in one
 * pass over the file, tracking the heading's level and whether a fence is open. The words are then
 * replaced in place, pair by pair, so a later pair also sees what an earlier one inserted.
 */
#include "manual_lines.h"

#include <fstream>
#include <sstream>

bool ManualBlock(const std::string& file, const std::string& heading, int block, std::string& lines,
                 std::string& error) {
  std::ifstream in(file);
  if (!in) {
    error = "cannot read " + file;
    return false;
  }
  size_t level = 0;
  int seen = -1;
  bool inBlock = false;
  std::ostringstream taken;
  for (std::string line; std::getline(in, line);) {
    if (line.rfind("```", 0) == 0) {
      if (level && inBlock && seen == block) {
        lines = taken.str();
        return true;
      }
      if (level && !inBlock) ++seen;
      inBlock = !inBlock;
      continue;
    }
    // Fenced lines never reach the heading test below, where a shell comment such as "# reboot"
    // would end the section.
    if (inBlock) {
      if (level && seen == block) taken << line << "\n";
      continue;
    }
    size_t hashes = line.find_first_not_of('#');
    if (hashes == 0 || hashes == std::string::npos || line[hashes] != ' ') continue;
    if (level && hashes <= level) break;
    if (!level && line.substr(hashes + 1) == heading) level = hashes;
  }
  error = file + " has no block " + std::to_string(block + 1) + " under the heading \"" + heading + "\"";
  return false;
}

bool SubstituteWords(std::string& lines, const std::vector<std::pair<std::string, std::string>>& words,
                     std::string& error) {
  for (const auto& [from, to] : words) {
    size_t at = lines.find(from);
    if (at == std::string::npos) {
      error = "the manual's lines no longer have \"" + from + "\":\n" + lines;
      return false;
    }
    // Resuming after the inserted text keeps a replacement that contains the word, as "eth01" does
    // "eth0", from being replaced again.
    for (; at != std::string::npos; at = lines.find(from, at + to.size())) lines.replace(at, from.size(), to);
  }
  return true;
}
