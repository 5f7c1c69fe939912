/*
 * Makes SMART calls command the drive; the header's extern gives both constants external linkage.
 */
#include "ata/replay_mode.h"

#include "ata/replay.h"

const bool ReplayMode = false;
const char* const ReplayFileName = ReplayFileStandardName;
