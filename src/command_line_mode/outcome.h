#pragma once
// What became of one drive in the command-line mode, and the exit code it
// asks for. A run over several drives ends with the most severe outcome by
// SeverityRank, not by the larger number. The codes lie above the DOS error
// codes (2 to 156) that kestrow-replay may end with, and below 255, the end
// of input and Ctrl+C; 1 is a refusal, as for the dialogue; 165, another run
// holding the lock, comes before any drive (platform/linux/run_lock).
#include <cstdint>

enum class Outcome {
  Read,          // --list, --status: the drive's data were read
  Switched,      // --offline: the status bit now reads as asked
  NotSupported,  // --offline: byte 367 bit 1 clear, nothing was sent
  Refused,       // the drive refused SMART ENABLE OPERATIONS or the switch
  NoSmartData,   // IDENTIFY or the SMART data could not be read
  Unchanged,     // --offline: the switch completed, the status bit did not follow
  NotVerified,   // --offline: the switch completed, its result could not be read back
  NotFound,      // no drive at the number or address given
  NoAccess,      // the system refused the program the drive's ports or disk
};

constexpr int ExitDone = 0;
constexpr int ExitNoAccess = 1;
constexpr int ExitNotSupported = 160;
constexpr int ExitRefusedOrNoSmartData = 161;
constexpr int ExitNotVerified = 162;
constexpr int ExitNotFound = 163;
// Standard output could not be written: the drives were worked on all the
// same, and nothing tells how it went.
constexpr int ExitOutputFailed = 164;

// "read", "switched", "not-supported", "refused", "no-smart-data",
// "unchanged", "not-verified", "not-found", "no-access".
const char* OutcomeWord(Outcome outcome);
int OutcomeExitCode(Outcome outcome);

// How severe an exit code is, for the run's end: 164 > 1 > 163 > 162 >
// 161 > 160 > 0.
int SeverityRank(int exitCode);
// Of two exit codes, the more severe.
int MoreSevereExit(int a, int b);
