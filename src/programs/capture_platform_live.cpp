// The live capture: the drives of this PC, through the port backend, which
// asks for the eight ports of each command block as they are first used.
#include "programs/capture_platform.h"

const char* const CaptureProgramName = "kestrow-capture";
const bool CaptureTakesMachineFile = false;

bool CapturePlatformStart(const char*, std::string&) { return true; }
