#pragma once
// The first of the two passes over a machine file's text: is it JSON that
// the second pass (nlohmann's own parser, into a tree) will take whole and
// as meant? One pass of events, in time and memory linear in the text.
#include <optional>
#include <string>

#include "platform/sim/machine_file/machine_file_values.h"

namespace machine_file {

// The first fault of the text: a NUL byte (nlohmann's parser would take it
// for the end of the text), a syntax error, a number too large for a
// double, a key given twice in one object (which the tree would keep once,
// silently), or lists and objects nested more than 16 deep (each open level
// costs memory; a good file needs seven). Nothing when the text is good
// JSON with distinct keys.
std::optional<Problem> CheckSyntax(const std::string& text);

}  // namespace machine_file
