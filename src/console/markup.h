#pragma once
// The colour-markup writer: a number between two backslashes sets TextAttr
// for the rest of the text; TextAttr is restored when the call returns.
#include <cstdint>

#include "console/short_string.h"

// Codes the program's own texts use, for text written beside them with
// WritePlainText or outside the console.
constexpr uint8_t AttrGreen = 2;
constexpr uint8_t AttrLightGreen = 10;
constexpr uint8_t AttrLightRed = 12;
constexpr uint8_t AttrYellow = 14;
constexpr uint8_t AttrWhite = 15;

void WriteMarkup(const ShortString& text);
// WriteMarkup, then the line end in the caller's attribute.
void WriteMarkupLine(const ShortString& text);
// Text that is not the program's own (a drive's model or serial), written
// as it is in attr, no backslash taken as markup; TextAttr is restored.
void WritePlainText(const ShortString& text, uint8_t attr);
