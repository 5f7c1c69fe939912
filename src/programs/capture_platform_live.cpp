// The live capture: the drives of this PC, through the port backend, which
// asks for the eight ports of each command block as they are first used,
// under the run lock that kestrow takes too.
#include "platform/linux/run_lock/run_lock.h"
#include "programs/capture_platform.h"

const bool CaptureTakesMachineFile = false;
const char* const CaptureWhatIsTouched =
    "It needs root (or CAP_SYS_RAWIO) for the eight I/O ports of each command\n"
    "block it probes, and stops before a block that a kernel driver holds\n"
    "(/proc/ioports). It reads PCI configuration space from sysfs and writes\n"
    "FILE and a temporary file beside it; it holds the lock\n"
    "/run/lock/kestrow.lock while it runs, so that no kestrow runs beside it.\n";
const char* const CaptureExitStatus =
    "Exit status: 0 when the file was written; 1 when it was not (it exists,\n"
    "the folder cannot take it, no drive answered, port access was refused,\n"
    "the lock could not be taken, a write failed); 2 for a wrong command line;\n"
    "165 when another run holds the lock.\n";

bool CapturePlatformStart(const char*, std::string&) {
  TakeRunLock();
  return true;
}
