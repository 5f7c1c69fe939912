// The simulated capture: a machine file's PC, on the virtual clock so that
// the silent positions' time-outs cost nothing.
#include "platform/sim/machine_file/machine_file.h"
#include "platform/sim/model/sim_machine.h"
#include "programs/capture_platform.h"

const char* const CaptureProgramName = "kestrow-capture-sim";
const bool CaptureTakesMachineFile = true;

bool CapturePlatformStart(const char* simMachinePath, std::string& error) {
  SimReset();
  std::string why;
  if (simMachinePath) {
    if (!LoadMachineFile(simMachinePath, why)) {
      error = std::string(simMachinePath) + ": " + why;
      return false;
    }
  } else if (!LoadMachineText(DefaultMachineText, why)) {
    error = "the built-in machine: " + why;
    return false;
  }
  Machine.Ports.Record = false;
  return true;
}
