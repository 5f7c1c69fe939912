#pragma once
// Lines for standard output: runs of code-page-437 text in PC attributes,
// written as UTF-8, in ANSI colour only when asked (standard output is a
// terminal). A drive's bytes are only ever text here: they never pass
// through the colour markup and never reach a terminal as a control code.
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "console/short_string.h"

constexpr uint8_t PlainTextAttribute = 0x07;  // grey on black

struct PaintedRun {
  uint8_t Attribute;
  std::string Cp437;
};
using PaintedLine = std::vector<PaintedRun>;

void AddText(PaintedLine& line, uint8_t attribute, std::string_view cp437);
void AddText(PaintedLine& line, uint8_t attribute, const ShortString& cp437);
// One of the dialogue's lines, in the colours its markup sets.
void AddMarkup(PaintedLine& line, const ShortString& markup);

// One of the dialogue's lines as the message beside an outcome: its colours,
// without the leading blanks of its screen layout.
void AddMessage(PaintedLine& line, const ShortString& markup);

// Each byte as its code-page-437 glyph in UTF-8.
std::string Cp437ToUtf8(std::string_view cp437);
// The line as UTF-8 with its line end; with colour, each run in its
// foreground colour and the terminal's own colours back at the end.
std::string RenderLine(const PaintedLine& line, bool colour);
// The message of AddMessage without its colours, as UTF-8.
std::string MarkupMessage(const ShortString& markup);
