// Runs in the QEMU guest: the wall time of IDENTIFY DEVICE at the positions
// that do not answer, against the 33 ticks (32 limit ticks, given up on the
// first poll past them) the probe is meant to spend on each.
// Usage: kestrow-bench-probe [ROUNDS]; prints one line per position.
#include <time.h>

#include <cstdio>
#include <cstdlib>

#include "ata/drive_record.h"
#include "ata/identify.h"
#include "platform/process.h"
#include "platform/ticks.h"

const char* const ProgramName = "kestrow-bench-probe";

namespace {

double Seconds() {
  timespec t;
  clock_gettime(CLOCK_MONOTONIC, &t);
  return t.tv_sec + t.tv_nsec / 1e9;
}

}  // namespace

int main(int argc, char** argv) {
  int rounds = argc > 1 ? std::atoi(argv[1]) : 3;
  AtaStartup();
  const double tick = 65536.0 / 1193182.0;
  struct Position {
    const char* Name;
    uint16_t Base;
    uint8_t Unit;
  } positions[] = {{"170h/0 ATAPI, aborts IDENTIFY", 0x170, 0},
                   {"170h/1 no drive, status 00h", 0x170, 1},
                   {"1F0h/0 QEMU disk (answers)", 0x1F0, 0}};
  std::printf("%-32s %8s %8s %8s %8s %7s\n", "position", "answered", "min s", "max s", "ticks", "vs 33");
  for (const Position& p : positions) {
    double low = 1e9, high = 0;
    bool answered = false;
    for (int i = 0; i < rounds; ++i) {
      IdentifyBlock buffer;
      double start = Seconds();
      answered = AtaIdentify(p.Base, p.Unit, buffer);
      double took = Seconds() - start;
      low = took < low ? took : low;
      high = took > high ? took : high;
    }
    std::printf("%-32s %8s %8.3f %8.3f %8.2f %6.1f%%\n",
                p.Name,
                answered ? "yes" : "no",
                low,
                high,
                high / tick,
                100.0 * high / (33 * tick));
  }
  return 0;
}
