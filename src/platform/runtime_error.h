#pragma once
// The fatal I/O error report: a checked file operation that fails ends the
// program at once with
//
//   Runtime error <code> at <operation>(<subject>).
//
// and a line end (0Dh 0Ah), and the code as the exit code. The code is the
// DOS error code the operation answered (platform/files.h). The location
// names the seam operation that failed and what it worked on, for instance
// "Runtime error 100 at FileRead(QUINDAX.IDE)."; without a subject it is
// the operation alone ("at FileClose.").
#include <cstdint>

[[noreturn]] void RuntimeError(uint16_t code, const char* operation, const char* subject);
