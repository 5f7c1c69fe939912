#pragma once
// What became of one drive in the command-line mode, and the exit code it
// asks for. The exit codes rise with the severity of the outcome; a run over
// several drives ends with the highest. They lie above the DOS error codes
// (2 to 156) that kestrow-replay may end with, and below 255, the end of
// input and Ctrl+C.
#include <cstdint>

enum class Outcome {
  Read,          // --list, --status: the drive's data were read
  Switched,      // --offline: the status bit now reads as asked
  NotSupported,  // --offline: byte 367 bit 1 clear, nothing was sent
  Refused,       // the drive refused SMART ENABLE OPERATIONS or the switch
  NoSmartData,   // IDENTIFY or the SMART data could not be read
  Unchanged,     // --offline: the switch completed, the status bit did not follow
  NotFound,      // no drive at the number or address given
};

constexpr int ExitDone = 0;
constexpr int ExitNotSupported = 160;
constexpr int ExitRefusedOrNoSmartData = 161;
constexpr int ExitNotVerified = 162;
constexpr int ExitNotFound = 163;
// Standard output could not be written: the drives were worked on all the
// same, and nothing tells how it went.
constexpr int ExitOutputFailed = 164;

// "read", "switched", "not-supported", "refused", "no-smart-data",
// "unchanged", "not-found".
const char* OutcomeWord(Outcome outcome);
int OutcomeExitCode(Outcome outcome);
