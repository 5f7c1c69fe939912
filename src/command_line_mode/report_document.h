#pragma once
// A document of the command-line mode (--json) read back into the facts
// its report lines tell (report_lines.h): the drives' fields the lines use,
// each checked for its type, so that a document of another layout is
// refused rather than misread.
#include <string>

#include "command_line_mode/report_lines.h"

// Fills run from the document's text. On failure why says where and what, such as
// "drives[1].outcome: must be a string".
bool ReadRunFacts(const std::string& text, RunFacts& run, std::string& why);
