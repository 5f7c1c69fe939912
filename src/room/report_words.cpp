#include "room/report_words.h"

std::string ClosingWords(const ClosingFields& closing) {
  return "listed " + std::to_string(closing.Listed) + ", worked " + std::to_string(closing.Worked) + ", exit " +
         std::to_string(closing.ExitCode);
}

std::string PlaceWords(int number, int total) { return std::to_string(number) + " of " + std::to_string(total); }

std::string MissingWords(int number, int total) {
  const std::string place = PlaceWords(number, total);
  return number == total ? "closing message (" + place + ") missing" : "message " + place + " missing";
}

std::string EarlierRunsWords(int runs) { return std::to_string(runs) + (runs == 1 ? " earlier run" : " earlier runs"); }

std::string StateWords(const DriveFields& drive) {
  if (!drive.State.empty()) return drive.State;
  if (drive.After.empty()) return drive.Before.empty() ? "" : "was " + drive.Before;
  return (drive.Before.empty() ? "?" : drive.Before) + " -> " + drive.After;
}
