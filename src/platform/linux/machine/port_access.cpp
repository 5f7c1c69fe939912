#include "platform/linux/machine/port_access.h"

#include <sys/io.h>
#include <unistd.h>

#include <cerrno>
#include <vector>

#include "platform/access_refusal.h"
#include "platform/linux/machine/driver_guard.h"
#include "platform/linux/machine/pci_sysfs.h"
#include "platform/linux/machine/port_refusal.h"
#include "platform/linux/machine/port_text.h"
#include "platform/linux/machine/whole_file.h"

namespace {

constexpr const char* LockdownPath = "/sys/kernel/security/lockdown";

std::vector<uint16_t> OpenBlocks;

std::string ReadLockdown() {
  std::string text;
  if (!ReadWholeFile(LockdownPath, text)) return {};
  return LockdownMode(text);
}

bool TakePermission(uint16_t base) {
  // The block at 3F8h ends exactly at the limit and still uses ioperm.
  if (base + 8u <= PortIopermLimit) return ioperm(base, 8, 1) == 0;
  // Raised once as a trial, so a refusal shows when the block is opened.
  if (iopl(3) != 0) return false;
  iopl(0);  // held again only around each access
  return true;
}

// The refusal, the block's permission given back, when a kernel driver
// holds the block or that cannot be told; empty when the block is free.
std::string GuardBlock(uint16_t base) {
  const uint32_t first = base;
  const uint32_t last = base + 7u;
  const DriverGuardCheck check = CheckDriverGuard({"/proc/ioports", SysfsPciDevicesRoot}, first, last);
  if (check.Verdict == DriverGuardVerdict::Free) return {};
  if (base + 8u <= PortIopermLimit) ioperm(base, 8, 0);
  std::erase(OpenBlocks, base);
  return DriverGuardRefusalLine(check, first, last);
}

bool IsOpen(uint16_t base) {
  for (uint16_t b : OpenBlocks)
    if (b == base) return true;
  return false;
}

std::string PermissionRefusal(uint16_t base, int err) {
  return PortPermissionRefusalLine(base, base + 7u, err, geteuid() == 0, ReadLockdown());
}

// The permission for the block, then the driver check: the refusal of
// either, or empty when the block is open.
std::string OpenBlock(uint16_t base) {
  if (!TakePermission(base)) return PermissionRefusal(base, errno);
  std::string refusal = GuardBlock(base);
  if (refusal.empty()) OpenBlocks.push_back(base);
  return refusal;
}

}  // namespace

bool PortAccessBegin(uint16_t port) {
  uint16_t base = port & PortBlockMask;
  // An access cannot be given up half-way through a command: a block that
  // no command opened, or iopl refused now, ends the program.
  if (!IsOpen(base)) {
    const std::string refusal = OpenBlock(base);
    if (!refusal.empty()) PortAccessRefused(refusal);
  }
  if (base + 8u <= PortIopermLimit) return false;
  if (iopl(3) != 0) PortAccessRefused(PermissionRefusal(base, errno));
  return true;
}

void PortAccessEnd() { iopl(0); }

bool KernelLockedDown() {
  static const bool lockedDown = !ReadLockdown().empty();
  return lockedDown;
}

bool PortBlockClaimed(uint16_t basePort) {
  const uint16_t base = basePort & PortBlockMask;
  const DriverGuardCheck check = CheckDriverGuard({"/proc/ioports", SysfsPciDevicesRoot}, base, base + 7u);
  return check.Verdict == DriverGuardVerdict::Claimed;
}

bool PortBlockOpenForCommand(uint16_t basePort) {
  const uint16_t base = basePort & PortBlockMask;
  const std::string refusal = IsOpen(base) ? GuardBlock(base) : OpenBlock(base);
  if (refusal.empty()) return true;
  RefuseAccess(refusal);
  return false;
}
