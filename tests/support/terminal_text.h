#pragma once
// What a program wrote to a terminal, read as text: its escape sequences
// (colours, the screen clear, the cursor home) left out.
#include <string>
#include <vector>

// The bytes without their escape sequences; controls such as CR, LF and
// backspace stay, so that a test can check them.
std::string WithoutEscapes(const std::string& terminal);

// The lines as they stand on the terminal: carriage return and backspace
// move the cursor, a later character overwrites an earlier one; blanks at
// the end of a line and empty lines at the end are dropped.
std::vector<std::string> TerminalLines(const std::string& terminal);
