#include "support/terminal_text.h"

namespace {

// The length of the escape sequence at terminal[i] (an ESC there): a CSI
// sequence up to its final byte (40h-7Eh), else ESC and the byte after it.
size_t EscapeLength(const std::string& terminal, size_t i) {
  size_t end = i + 1;
  if (end < terminal.size() && terminal[end] == '[') {
    ++end;
    while (end < terminal.size() && !(terminal[end] >= '@' && terminal[end] <= '~')) ++end;
  }
  return end < terminal.size() ? end + 1 - i : terminal.size() - i;
}

}  // namespace

std::string WithoutEscapes(const std::string& terminal) {
  std::string text;
  for (size_t i = 0; i < terminal.size();) {
    if (terminal[i] == '\x1b') {
      i += EscapeLength(terminal, i);
    } else {
      text += terminal[i++];
    }
  }
  return text;
}

std::vector<std::string> TerminalLines(const std::string& terminal) {
  std::vector<std::string> lines(1);
  size_t column = 0;
  for (const char c : WithoutEscapes(terminal)) {
    if (c == '\r') {
      column = 0;
    } else if (c == '\n') {
      lines.emplace_back();
      column = 0;
    } else if (c == '\b') {
      if (column > 0) --column;
    } else {
      std::string& line = lines.back();
      if (line.size() <= column) line.resize(column + 1, ' ');
      line[column++] = c;
    }
  }
  for (std::string& line : lines) line.erase(line.find_last_not_of(' ') + 1);
  while (!lines.empty() && lines.back().empty()) lines.pop_back();
  return lines;
}
