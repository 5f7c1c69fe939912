/*
 * Handles a refused device by one shared flag: the program ends, or the message is printed and
 * kept.
 */
#include "platform/access_refusal.h"

#include <cstdio>

#include "platform/process.h"

namespace {

bool EndTheProgram = true;
std::string Last;

}  // namespace

void RefusalsEndTheProgram(bool endIt) {
  EndTheProgram = endIt;
  // Setting the mode also forgets any earlier refusal.
  Last.clear();
}

void RefuseAccess(const std::string& what) {
  if (EndTheProgram) ProcessRefuse(what.c_str());
  std::fprintf(stderr, "%s: %s\n", ProgramName, what.c_str());
  std::fflush(stderr);
  Last = what;
}

const std::string& LastRefusal() { return Last; }
