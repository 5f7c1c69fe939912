#include "ata/replay_mode.h"

// The replay build without a file name: IDENTIFY probes the drives, while
// the SMART operations still answer from the record.
const bool ReplayMode = true;
const char* const ReplayFileName = "";
