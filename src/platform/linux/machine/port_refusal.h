#pragma once
// The end of the program when port access is refused: the terminal is put
// back as it was, the line "PROGRAM: what" is written, exit code 1.
#include <string>

[[noreturn]] void PortAccessRefused(const std::string& what);
