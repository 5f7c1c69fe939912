// The live program's timing in the QEMU guest (TCG): the probe's wall time
// per silent position against the 33 ticks it is meant to take, and the CPU
// time kestrow uses while it waits at the drive prompt. Run on demand by
// bench/e2e.sh; not part of the test suite's pass or fail.
#include <chrono>
#include <cstdio>
#include <sstream>
#include <string>
#include <thread>

#include "../tests/e2e/qemu/guest.h"

namespace {

constexpr int SampleSeconds = 20;

bool Fail(Guest& guest, const std::string& what, const Screen& shown) {
  std::fprintf(stderr, "bench/e2e: %s; the console shows:\n%s", what.c_str(), shown.Dump().c_str());
  guest.PowerOff();
  return false;
}

bool ProbeTable(Guest& guest) {
  StepResult r = guest.Run("kestrow-bench-probe 3", 120);
  if (!r.Finished || r.Exit != 0) return Fail(guest, "kestrow-bench-probe did not finish", r.Shown);
  std::printf("IDENTIFY wall time per position, 3 rounds (one tick = 54.925 ms, 33 ticks = 1.8125 s)\n");
  for (int row = 0; row < Screen::Rows; ++row) {
    std::string text = r.Shown.Text(row);
    if (text.rfind("[", 0) == 0) break;
    if (!text.empty()) std::printf("  %s\n", text.c_str());
  }
  return true;
}

bool PromptCpu(Guest& guest) {
  guest.Start("sh -c 'cpu-sample kestrow " + std::to_string(SampleSeconds) + " /tmp/cpu & exec kestrow'");
  Screen s;
  if (!guest.WaitFor("Select drive", 8, &s)) return Fail(guest, "kestrow did not reach its prompt within 8 s", s);
  std::this_thread::sleep_for(std::chrono::seconds(8 + SampleSeconds + 2));
  guest.TypeLine("9");
  StepResult r = guest.Finish(60);
  if (!r.Finished) return Fail(guest, "kestrow did not end", r.Shown);
  r = guest.Run("cat /tmp/cpu", 30);
  std::istringstream in(r.Shown.Text(0));
  long pid;
  double up1, up2;
  long c1, c2;
  if (!(in >> pid >> up1 >> up2 >> c1 >> c2)) return Fail(guest, "no CPU sample", r.Shown);
  double wall = up2 - up1;
  double cpu = (c2 - c1) / 100.0;
  std::printf("CPU time of kestrow waiting at the drive prompt\n");
  std::printf("  wall %.2f s, CPU %.2f s, ratio %.4f, %.2f%%\n", wall, cpu, cpu / wall, 100.0 * cpu / wall);
  return true;
}

}  // namespace

int main() {
  Guest guest;
  std::string error;
  if (!guest.Boot(error)) {
    std::fprintf(stderr, "bench/e2e: %s\n", error.c_str());
    return 1;
  }
  std::printf("guest booted in %.1f s (QEMU TCG)\n", guest.BootSeconds());
  if (!guest.Has("kestrow-bench-probe") || !guest.Has("kestrow")) {
    std::fprintf(stderr, "bench/e2e: build kestrow and kestrow-bench-probe first\n");
    guest.PowerOff();
    return 1;
  }
  if (!ProbeTable(guest) || !PromptCpu(guest)) return 1;
  guest.PowerOff();
  return 0;
}
