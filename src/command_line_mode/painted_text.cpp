/*
 * Collects coloured runs of code page 437 text into a line and writes that line out as UTF-8, with
 * or without ANSI colour codes.
 */
#include "command_line_mode/painted_text.h"

#include "platform/ansi_colour.h"
#include "platform/cp437.h"

void LineRuns::Add(uint8_t attr, std::string_view cp437) {
  if (cp437.empty()) return;
  if (!line_.empty() && line_.back().Attribute == attr) {
    line_.back().Cp437 += cp437;
  } else {
    line_.push_back({attr, std::string(cp437)});
  }
}

std::string Cp437ToUtf8(std::string_view cp437) {
  std::string out;
  for (char c : cp437) out += Cp437Glyph(static_cast<uint8_t>(c));
  return out;
}

std::string RenderLine(const PaintedLine& line, bool colour) {
  std::string out;
  for (const PaintedRun& run : line) {
    if (colour) {
      // Plain text gets a reset instead of a grey foreground: it ends the colour of the run before
      // and shows in the terminal's own colour.
      out += run.Attribute == PlainTextAttribute ? std::string("\x1b[0m")
                                                 : "\x1b[" + std::to_string(AnsiForeground(run.Attribute)) + "m";
    }
    out += Cp437ToUtf8(run.Cp437);
  }
  if (colour) out += "\x1b[0m";
  return out + "\n";
}

std::string PlainText(const PaintedLine& line) {
  std::string text;
  for (const PaintedRun& run : line) text += Cp437ToUtf8(run.Cp437);
  return text;
}
