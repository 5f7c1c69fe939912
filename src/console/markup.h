#pragma once
// The colour-markup writer: a number between two backslashes sets TextAttr
// for the rest of the text; TextAttr is restored when the call returns.
#include "console/short_string.h"

void WriteMarkup(const ShortString& text);
// WriteMarkup, then the line end in the caller's attribute.
void WriteMarkupLine(const ShortString& text);
