#pragma once
// The lines a manual shows an administrator, read from the manual itself
// (a Markdown file) so that a test runs them as they stand there: the
// fenced blocks under a heading.
#include <string>
#include <utility>
#include <vector>

// The block-th fenced block (from 0) after the heading line ("## ...",
// given without its #s) and before the next heading of its level or above.
bool ManualBlock(const std::string& file, const std::string& heading, int block, std::string& lines,
                 std::string& error);

// Puts each pair's second in place of every occurrence of its first; fails
// on a first that is not there, so a manual that no longer has a word the
// test substitutes is seen.
bool SubstituteWords(std::string& lines, const std::vector<std::pair<std::string, std::string>>& words,
                     std::string& error);
