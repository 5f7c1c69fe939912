// The machine-file loader's time against the size of the file: 1, 4, 16 and
// 100 MB of one drive's fault list, the longest list a machine file can
// hold. A linear loader takes the same time per megabyte at every size.
// kestrow-sim refuses files over 64 MB; the 100 MB row loads the text from
// memory to show the trend past that bound. Run by `make bench`.
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <string>

#include "platform/sim/machine_file/machine_file.h"
#include "platform/sim/model/sim_machine.h"

namespace {

using Clock = std::chrono::steady_clock;

// A machine of one drive whose fault list makes the text megabytes long.
std::string MachineText(int megabytes) {
  const size_t target = static_cast<size_t>(megabytes) << 20;
  const std::string head =
      R"({ "channels": [ { "base": "1F0h", "drives": [ { "unit": 0, "model": "BENCH", "faults": [)";
  const std::string tail = "\n] } ] } ] }\n";
  std::string text = head;
  text.reserve(target + 256);
  for (uint64_t n = 1; text.size() + tail.size() < target; ++n) {
    text += n == 1 ? "\n" : ",\n";
    text += R"(  { "command": "smart-read-data", "from": )";
    text += std::to_string(n);
    text += R"(, "until": )";
    text += std::to_string(n);
    text += R"(, "result": "abort" })";
  }
  return text + tail;
}

// Seconds per load: the best of as many loads as fit in a second (at
// least one).
bool TimeLoad(const std::string& text, double& best) {
  best = 1e9;
  double spent = 0;
  for (int run = 0; run == 0 || spent < 1.0; ++run) {
    SimReset();
    std::string error;
    const auto start = Clock::now();
    const bool loaded = LoadMachineText(text, error);
    const double seconds = std::chrono::duration<double>(Clock::now() - start).count();
    if (!loaded) {
      std::fprintf(stderr, "machine_file_bench: the bench's machine did not load: %s\n", error.c_str());
      return false;
    }
    best = seconds < best ? seconds : best;
    spent += seconds;
  }
  return true;
}

}  // namespace

int main() {
  std::printf("Machine file load time (one drive's fault list), best of the loads in 1 s\n");
  std::printf("  %8s  %10s  %9s  %9s  %s\n", "MB", "faults", "s", "s per MB", "against 1 MB");
  double firstPerMb = 0;
  for (int megabytes : {1, 4, 16, 100}) {
    const std::string text = MachineText(megabytes);
    double seconds = 0;
    if (!TimeLoad(text, seconds)) return 1;
    const double mb = static_cast<double>(text.size()) / (1 << 20);
    const double perMb = seconds / mb;
    if (firstPerMb == 0) firstPerMb = perMb;
    std::printf("  %8.1f  %10zu  %9.3f  %9.4f  %.2f\n",
                mb,
                SimFindDrive(0x1F0, 0)->Setup.Faults.size(),
                seconds,
                perMb,
                perMb / firstPerMb);
  }
  return 0;
}
