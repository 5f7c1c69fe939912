#pragma once
// The keys a test types on the PC, in QEMU's key names (qcodes).
#include <string>

// The key for a character and whether Shift is held for it, on a US
// keyboard layout (the Linux console's): letters, digits, blank, "\r" for
// Enter, and the punctuation of that layout. False for any other character.
bool QemuKeyFor(char c, std::string& key, bool& shift);
