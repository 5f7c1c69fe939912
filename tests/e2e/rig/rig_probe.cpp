// A small static program for the test guest: coloured output, a typed line,
// and one IDENTIFY DEVICE through the live port backend at the given command
// block ("kestrow-rig-probe [BASE [UNIT]]"); or one byte read through the
// backend ("kestrow-rig-probe read PORT"), for blocks that hold no drive.
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "platform/ports.h"
#include "platform/process.h"

const char* const ProgramName = "kestrow-rig-probe";

int main(int argc, char** argv) {
  if (argc == 3 && std::strcmp(argv[1], "read") == 0) {
    unsigned port = std::strtoul(argv[2], nullptr, 16);
    std::printf("%04Xh: %02Xh\n", port, PortReadByte(port));
    return 0;
  }
  unsigned base = argc > 1 ? std::strtoul(argv[1], nullptr, 16) : 0x1F0;
  unsigned unit = argc > 2 ? std::strtoul(argv[2], nullptr, 10) : 0;
  std::printf("\x1b[93mrig\x1b[32m probe \x1b[97m%04Xh/%u\x1b[0m\n", base, unit);
  PortWriteByte(base + 6, 0xA0 + 0x10 * unit);
  unsigned status = PortReadByte(base + 7);
  std::printf("status after select %02Xh\n", status);
  PortWriteByte(base + 7, 0xEC);
  for (int i = 0; i < 1000000 && status != 0x58; ++i) status = PortReadByte(base + 7);
  std::printf("status after IDENTIFY %02Xh\n", status);
  if (status == 0x58) {
    char model[41] = {};
    for (int w = 0; w < 256; ++w) {
      unsigned v = PortReadWord(base);
      if (w >= 27 && w <= 46) {
        model[(w - 27) * 2] = static_cast<char>(v >> 8);
        model[(w - 27) * 2 + 1] = static_cast<char>(v & 0xFF);
      }
    }
    std::printf("model [%s]\n", model);
  }
  std::printf("type a line: ");
  std::fflush(stdout);
  char line[64] = {};
  if (std::fgets(line, sizeof line, stdin)) std::printf("got [%.*s]\n", (int)std::strcspn(line, "\n"), line);
  return 7;
}
