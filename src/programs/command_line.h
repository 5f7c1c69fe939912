#pragma once
// What every program's command line shares: --help and --version, answered
// before anything else is looked at, and the one line that ends a wrong
// command line. None of it touches a port, a file or a terminal setting.
#include <string>
#include <string_view>

// A wrong command line.
constexpr int ExitUsage = 2;

// Answers --help (the help text on standard output) and --version ("kestrow
// 1.0", the package's version, whichever program runs) and ends the program
// with exit code 0; returns for any other argument.
void AnswerHelpOrVersion(std::string_view arg, const char* help);

// "PROGRAM: what" on standard error, then exit code 2.
[[noreturn]] void CommandLineError(const std::string& what);
