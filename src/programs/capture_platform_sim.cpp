// The simulated capture: a machine file's PC, on the virtual clock so that
// the silent positions' time-outs cost nothing.
#include "platform/outside_text.h"
#include "platform/sim/machine_file/machine_file.h"
#include "platform/sim/model/sim_machine.h"
#include "programs/capture_platform.h"

// Supplies the simulated side of the capture's platform choice: the flag and texts that shape its
// command line and help, and the start step that fills the global machine before discovery reads
// it. A false start ends the capture with the usage exit code, as the exit text says.
const bool CaptureTakesMachineFile = true;
const char* const CaptureWhatIsTouched =
    "It touches no port: the drives are those of a simulated PC. It reads\n"
    "MACHINE.json and writes FILE and a temporary file beside it, nothing\n"
    "else.\n";
const char* const CaptureExitStatus =
    "Exit status: 0 when the file was written; 1 when it was not (it exists,\n"
    "the folder cannot take it, no drive answered, a write failed); 2 for a\n"
    "wrong command line or machine file.\n";

bool CapturePlatformStart(const char* simMachinePath, std::string& error) {
  // Comes first, so that the description is loaded into a reset machine.
  SimReset();
  std::string why;
  if (simMachinePath) {
    if (!LoadMachineFile(simMachinePath, why)) {
      error = EscapedText(simMachinePath) + ": " + why;
      return false;
    }
  } else if (!LoadMachineText(DefaultMachineText, why)) {
    error = "the built-in machine: " + why;
    return false;
  }
  // A capture needs no port history; recording would keep an entry for each access.
  Machine.Ports.Record = false;
  return true;
}
