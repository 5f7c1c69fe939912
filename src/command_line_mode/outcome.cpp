#include "command_line_mode/outcome.h"

const char* OutcomeWord(Outcome outcome) {
  switch (outcome) {
    case Outcome::Read: return "read";
    case Outcome::Switched: return "switched";
    case Outcome::NotSupported: return "not-supported";
    case Outcome::Refused: return "refused";
    case Outcome::NoSmartData: return "no-smart-data";
    case Outcome::Unchanged: return "unchanged";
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
    case Outcome::Unchanged: return ExitNotVerified;
    case Outcome::NotFound: break;
  }
  return ExitNotFound;
}
