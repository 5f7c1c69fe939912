// The kernel way's timing in the QEMU guest (TCG), on the q35 PC whose
// drives only the kernel reaches: `kestrow --status sda` against
// `smartctl -c /dev/sda` (the same SMART data read through the same
// kernel), the median of 5 runs each, and their ratio (goal: at most 1.0,
// as smartctl does more work); and the whole probe of `kestrow --list`,
// which waits out every silent port slot. Run on demand by bench/e2e.sh;
// not part of the test suite's pass or fail.
#include <cstdio>
#include <regex>
#include <string>

#include "../tests/e2e/qemu/ahci_pc.h"

namespace {

constexpr int Runs = 5;
constexpr double StepSeconds = 180;

bool Fail(Guest& guest, const std::string& what, const Screen& shown) {
  std::fprintf(stderr, "bench/e2e: %s; the console shows:\n%s", what.c_str(), shown.Dump().c_str());
  guest.PowerOff();
  return false;
}

// The median kestrow-bench-timer printed for command, in milliseconds, or
// a negative number when it did not finish.
double MedianMs(Guest& guest, const std::string& command, int runs) {
  StepResult r = guest.Run("kestrow-bench-timer " + std::to_string(runs) + " " + command, StepSeconds);
  std::smatch m;
  const std::string median = r.Shown.FindLine("median: ");
  if (!r.Finished || r.Exit != 0 || !std::regex_search(median, m, std::regex("median: ([0-9.]+) ms"))) {
    Fail(guest, command + " did not finish", r.Shown);
    return -1;
  }
  std::printf("  %-28s %s\n", command.c_str(), r.Shown.FindLine("runs (ms):").c_str());
  return std::stod(m[1]);
}

}  // namespace

int main() {
  Guest guest;
  std::string error;
  if (!guest.Boot(error, AhciPc())) {
    std::fprintf(stderr, "bench/e2e: %s\n", error.c_str());
    return 1;
  }
  std::printf("q35 guest booted in %.1f s (QEMU TCG)\n", guest.BootSeconds());
  if (!guest.Has("kestrow") || !guest.Has("kestrow-bench-timer")) {
    std::fprintf(stderr, "bench/e2e: build kestrow and kestrow-bench-timer first\n");
    guest.PowerOff();
    return 1;
  }
  StepResult load = guest.Run(LoadKernelDiskDrivers, StepSeconds);
  if (!load.Finished || load.Exit != 0) {
    Fail(guest, "the kernel-disk drivers did not load", load.Shown);
    return 1;
  }
  if (guest.Run("command -v smartctl", StepSeconds).Exit != 0) {
    std::fprintf(stderr, "bench/e2e: the guest has no smartctl (install smartmontools)\n");
    guest.PowerOff();
    return 1;
  }

  std::printf("q35, 2 AHCI disks and a USB stick: wall time in the guest, median of %d runs\n", Runs);
  const double status = MedianMs(guest, "kestrow --status sda", Runs);
  const double smartctl = status < 0 ? -1 : MedianMs(guest, "smartctl -c /dev/sda", Runs);
  const double list = smartctl < 0 ? -1 : MedianMs(guest, "kestrow --list", 1);
  if (list < 0) return 1;
  std::printf("  kestrow --status sda %.1f ms, smartctl -c %.1f ms: ratio %.2f (goal <= 1.0)\n",
              status,
              smartctl,
              status / smartctl);
  std::printf("  kestrow --list, the whole probe: %.2f s\n", list / 1000);
  guest.PowerOff();
  return 0;
}
