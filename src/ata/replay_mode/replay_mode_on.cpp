/*
 * Makes SMART reads answer from DriveRecord and both SMART switches return false.
 */
#include "ata/replay_mode.h"

#include "ata/replay.h"

const bool ReplayMode = true;
const char* const ReplayFileName = ReplayFileStandardName;
