#include "command_line_mode/painted_text.h"

#include <algorithm>

#include "console/markup.h"
#include "platform/ansi_colour.h"
#include "platform/cp437.h"

namespace {

std::string_view Bytes(const ShortString& text) { return {reinterpret_cast<const char*>(text.Chars), text.Length}; }

// Collects a markup line's runs, starting in the plain attribute.
class RunCollector final : public MarkupReader {
 public:
  explicit RunCollector(PaintedLine& line) : line_(line) {}
  void Text(const ShortString& run) override { AddText(line_, attribute_, run); }
  void Backslash() override { AddText(line_, attribute_, std::string_view("\\")); }
  void Attribute(uint8_t value) override { attribute_ = value; }

 private:
  PaintedLine& line_;
  uint8_t attribute_ = PlainTextAttribute;
};

}  // namespace

void AddText(PaintedLine& line, uint8_t attribute, std::string_view cp437) {
  if (cp437.empty()) return;
  if (!line.empty() && line.back().Attribute == attribute) {
    line.back().Cp437 += cp437;
  } else {
    line.push_back({attribute, std::string(cp437)});
  }
}

void AddText(PaintedLine& line, uint8_t attribute, const ShortString& cp437) { AddText(line, attribute, Bytes(cp437)); }

void AddMarkup(PaintedLine& line, const ShortString& markup) {
  RunCollector collector(line);
  ReadMarkup(markup, collector);
}

void AddMessage(PaintedLine& line, const ShortString& markup) {
  PaintedLine message;
  AddMarkup(message, markup);
  bool leading = true;
  for (PaintedRun& run : message) {
    if (leading) {
      run.Cp437.erase(0, std::min(run.Cp437.size(), run.Cp437.find_first_not_of(' ')));
      leading = run.Cp437.empty();
    }
    AddText(line, run.Attribute, run.Cp437);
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
      out += run.Attribute == PlainTextAttribute ? std::string("\x1b[0m")
                                                 : "\x1b[" + std::to_string(AnsiForeground(run.Attribute)) + "m";
    }
    out += Cp437ToUtf8(run.Cp437);
  }
  if (colour) out += "\x1b[0m";
  return out + "\n";
}

std::string MarkupMessage(const ShortString& markup) {
  PaintedLine line;
  AddMessage(line, markup);
  std::string text;
  for (const PaintedRun& run : line) text += Cp437ToUtf8(run.Cp437);
  return text;
}
