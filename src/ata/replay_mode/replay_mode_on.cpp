#include "ata/replay_mode.h"

const bool ReplayMode = true;
const char* const ReplayFileName = "QUINDAX.IDE";
