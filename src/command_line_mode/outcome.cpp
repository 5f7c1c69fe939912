/*
 * Gives each drive outcome its word and its exit code, and ranks the codes so that a run over
 * several drives can end with the worst. Outcomes may share a code and still differ in their word,
 * as Read and Switched do with 0.
 */
#include "command_line_mode/outcome.h"

const char* OutcomeWord(Outcome outcome) {
  switch (outcome) {
    case Outcome::Read: return "read";
    case Outcome::Switched: return "switched";
    case Outcome::NotSupported: return "not-supported";
    case Outcome::Refused: return "refused";
    case Outcome::NoSmartData: return "no-smart-data";
    case Outcome::Unchanged: return "unchanged";
    case Outcome::NotVerified: return "not-verified";
    case Outcome::NoAccess: return "no-access";
    // NotFound leaves the switch and shares the final return with a value outside the enum.
    case Outcome::NotFound: break;
  }
  return "not-found";
}

int OutcomeExitCode(Outcome outcome) {
  switch (outcome) {
    case Outcome::Read:
    case Outcome::Switched: return ExitDone;
    case Outcome::NotSupported: return ExitNotSupported;
    case Outcome::Refused:
    case Outcome::NoSmartData: return ExitRefusedOrNoSmartData;
    case Outcome::Unchanged:
    case Outcome::NotVerified: return ExitNotVerified;
    case Outcome::NoAccess: return ExitNoAccess;
    case Outcome::NotFound: break;
  }
  return ExitNotFound;
}

int SeverityRank(int exitCode) {
  // From the least severe up; a code not listed ranks below done.
  constexpr int Order[] = {ExitDone,
                           ExitNotSupported,
                           ExitRefusedOrNoSmartData,
                           ExitNotVerified,
                           ExitNotFound,
                           ExitNoAccess,
                           ExitOutputFailed};
  for (int rank = 0; rank < static_cast<int>(sizeof Order / sizeof Order[0]); ++rank)
    if (Order[rank] == exitCode) return rank;
  return -1;
}

// With 163 and 1 the ranks are 4 and 5, so 1 wins although it is the smaller number. On equal
// ranks a is kept.
int MoreSevereExit(int a, int b) { return SeverityRank(b) > SeverityRank(a) ? b : a; }
