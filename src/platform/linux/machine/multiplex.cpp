// Under Linux there is no DOS multiplex interrupt and no multitasking host
// that would answer one: every function comes back unchanged.
#include "platform/bios.h"

uint16_t BiosMultiplex(uint16_t ax) { return ax; }
