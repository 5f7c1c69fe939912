#pragma once
// The drive model behind the simulated PC's ATA ports.
#include <cstdint>

#include "platform/sim/model/sim_drive.h"

// One access to register `offset` (0 to 7) of a channel's command block.
void SimAtaWrite(SimChannel& channel, int offset, uint8_t value);
uint8_t SimAtaRead(SimChannel& channel, int offset);
uint16_t SimAtaReadData(SimChannel& channel);

// The kind of command a Command register value and Features make.
SimAtaCommand SimClassifyCommand(uint8_t code, uint8_t features);
