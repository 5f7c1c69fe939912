#pragma once
// Lines for standard output: runs of code-page-437 text in PC attributes,
// written as UTF-8, in ANSI colour only when asked (standard output is a
// terminal). A drive's bytes are only ever text here: they never pass
// through the colour markup and never reach a terminal as a control code.
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "console/text_runs.h"

constexpr uint8_t PlainTextAttribute = 0x07;  // grey on black

struct PaintedRun {
  uint8_t Attribute;
  std::string Cp437;
};
using PaintedLine = std::vector<PaintedRun>;

// Adds runs to a line: a run in the attribute of the line's last run joins
// that run.
class LineRuns final : public TextRuns {
 public:
  explicit LineRuns(PaintedLine& line) : line_(line) {}
  void Add(uint8_t attr, std::string_view cp437) override;

 private:
  PaintedLine& line_;
};

// Each byte as its code-page-437 glyph in UTF-8.
std::string Cp437ToUtf8(std::string_view cp437);
// The line as UTF-8 with its line end; with colour, each run in its
// foreground colour and the terminal's own colours back at the end.
std::string RenderLine(const PaintedLine& line, bool colour);
// The line's text without its colours, as UTF-8.
std::string PlainText(const PaintedLine& line);
