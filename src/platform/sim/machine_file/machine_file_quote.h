#pragma once
// Text from a machine file (or its name) as an error line may show it on a
// terminal: whatever could move the cursor, start an escape sequence or
// confuse a UTF-8 decoder is written out as an escape instead.
#include <string>
#include <string_view>

namespace machine_file {

// text with each control byte (00h-1Fh), DEL (7Fh) and byte of invalid
// UTF-8 as \x1b, and each C1 control (U+0080-U+009F, which a terminal may
// take for ESC and a letter) as \u009b. The rest, printable UTF-8, is left
// as it is, so that the line reads like the file.
std::string Escape(std::string_view text);

// Escape(text) in double quotes.
std::string Quote(std::string_view text);

}  // namespace machine_file
