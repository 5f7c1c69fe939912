#include "ata/replay_mode.h"

const bool ReplayMode = false;
const char* const ReplayFileName = "QUINDAX.IDE";
