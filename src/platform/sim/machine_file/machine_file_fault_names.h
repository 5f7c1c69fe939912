#pragma once
// The words a machine file's faults are written in.
#include <string>

#include "platform/sim/model/sim_drive.h"
#include "platform/sim/model/sim_kernel_disk.h"

// The names a machine file gives the commands a fault can strike
// ("identify", "smart-enable", ...) and the faults ("abort", ...): what a
// name stands for (false when unknown), and every name, quoted and
// separated by commas, for a message.
bool SimCommandFromName(const std::string& name, SimAtaCommand& kind);
bool SimFaultFromName(const std::string& name, SimFaultResult& result);
std::string SimCommandNames();
std::string SimFaultNames();

// The same for the faults of a kernel disk's translation ("sense-error",
// "eperm", ...).
bool SimPassThroughFaultFromName(const std::string& name, SimPassThroughFaultResult& result);
std::string SimPassThroughFaultNames();
