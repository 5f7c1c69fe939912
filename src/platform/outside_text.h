#pragma once
// Text from outside the program (an argument, a file's name, a file's
// words) as a message shows it on a terminal: whatever could move the
// cursor, start an escape sequence or confuse a UTF-8 decoder is written
// out as an escape instead, and the rest, printable UTF-8, is left as it
// is, so that the message reads like what the user typed or wrote.
#include <string>
#include <string_view>

// text with each control byte (00h-1Fh), DEL (7Fh) and byte of invalid
// UTF-8 as \x1b, and each C1 control (U+0080-U+009F, which a terminal may
// take for ESC and a letter) as \u009b.
std::string EscapedText(std::string_view text);

// EscapedText(text) in double quotes, a double quote or a backslash inside
// as \" or \\, so that the quoted text cannot be read two ways.
std::string QuotedText(std::string_view text);
