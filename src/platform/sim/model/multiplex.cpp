// INT 2Fh on the simulated PC: the machine's answers by function number;
// a function nobody answers comes back unchanged.
#include "platform/bios.h"
#include "platform/sim/model/sim_machine.h"

uint16_t BiosMultiplex(uint16_t ax) {
  SimMultiplex& multiplex = Machine.Multiplex;
  multiplex.Queries.push_back(ax);
  auto answer = multiplex.Answers.find(ax);
  return answer == multiplex.Answers.end() ? ax : answer->second;
}
