#pragma once
// INT 2Fh answers of the simulated PC, by function number, and a record of
// the queries made.
#include <cstdint>
#include <map>
#include <vector>

struct SimMultiplex {
  std::map<uint16_t, uint16_t> Answers;  // AX in -> AX out; others come back unchanged
  std::vector<uint16_t> Queries;         // every AX the program asked, in order
};
