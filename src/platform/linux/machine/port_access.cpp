#include "platform/linux/machine/port_access.h"

#include <sys/io.h>
#include <unistd.h>

#include <cerrno>
#include <fstream>
#include <sstream>
#include <vector>

#include "platform/linux/machine/ioports_guard.h"
#include "platform/linux/machine/port_refusal.h"
#include "platform/linux/machine/port_text.h"

namespace {

constexpr const char* IoportsPath = "/proc/ioports";
constexpr const char* LockdownPath = "/sys/kernel/security/lockdown";

std::vector<uint16_t> OpenBlocks;

std::string ReadLockdown() {
  std::ifstream in(LockdownPath);
  if (!in) return {};
  std::ostringstream text;
  text << in.rdbuf();
  return LockdownMode(text.str());
}

bool TakePermission(uint16_t base) {
  if (base + 8u <= PortIopermLimit) return ioperm(base, 8, 1) == 0;
  if (iopl(3) != 0) return false;
  iopl(0);  // held again only around each access
  return true;
}

void OpenBlock(uint16_t base) {
  uint32_t first = base;
  uint32_t last = base + 7u;
  if (!TakePermission(base)) {
    int err = errno;
    PortAccessRefused(PortPermissionRefusalLine(first, last, err, geteuid() == 0, ReadLockdown()));
  }
  IoportsCheck check = CheckIoportsFile(IoportsPath, first, last);
  if (check.Verdict != IoportsVerdict::Free) {
    if (base + 8u <= PortIopermLimit) ioperm(base, 8, 0);
    PortAccessRefused(IoportsRefusalLine(check, first, last, IoportsPath));
  }
  OpenBlocks.push_back(base);
}

}  // namespace

bool PortAccessBegin(uint16_t port) {
  uint16_t base = port & PortBlockMask;
  bool open = false;
  for (uint16_t b : OpenBlocks)
    if (b == base) open = true;
  if (!open) OpenBlock(base);
  if (base + 8u <= PortIopermLimit) return false;
  if (iopl(3) != 0) {
    int err = errno;
    PortAccessRefused(PortPermissionRefusalLine(base, base + 7u, err, geteuid() == 0, ReadLockdown()));
  }
  return true;
}

void PortAccessEnd() { iopl(0); }
