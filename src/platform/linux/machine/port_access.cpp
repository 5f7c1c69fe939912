/*
 * Gives the program access to I/O ports in blocks of eight and ends it when permission is refused
 * or a driver may hold the block. PortAccessBegin opens a block on first use, by TakePermission
 * and then GuardBlock, and remembers it in OpenBlocks. A low block keeps its ioperm grant; a high
 * one needs iopl raised for each access, so a true result must be followed by PortAccessEnd.
 */
#include "platform/linux/machine/port_access.h"

#include <sys/io.h>
#include <unistd.h>

#include <cerrno>
#include <vector>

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

// Ends the program, the block's permission given back, when a kernel
// driver holds the block or that cannot be told.
void GuardBlock(uint16_t base) {
  const uint32_t first = base;
  const uint32_t last = base + 7u;
  const DriverGuardCheck check = CheckDriverGuard({"/proc/ioports", SysfsPciDevicesRoot}, first, last);
  if (check.Verdict == DriverGuardVerdict::Free) return;
  // Only low blocks have a standing grant to give back.
  if (base + 8u <= PortIopermLimit) ioperm(base, 8, 0);
  PortAccessRefused(DriverGuardRefusalLine(check, first, last));
}

bool IsOpen(uint16_t base) {
  for (uint16_t b : OpenBlocks)
    if (b == base) return true;
  return false;
}

void OpenBlock(uint16_t base) {
  if (!TakePermission(base)) {
    // Saved first, because reading the lockdown file for the message can overwrite errno.
    int err = errno;
    PortAccessRefused(PortPermissionRefusalLine(base, base + 7u, err, geteuid() == 0, ReadLockdown()));
  }
  GuardBlock(base);
  // Recorded only after the guard has passed, so a listed block has been through both checks.
  OpenBlocks.push_back(base);
}

}  // namespace

bool PortAccessBegin(uint16_t port) {
  // Port 1F6h gives base 1F0h.
  uint16_t base = port & PortBlockMask;
  if (!IsOpen(base)) OpenBlock(base);
  if (base + 8u <= PortIopermLimit) return false;
  if (iopl(3) != 0) {
    int err = errno;
    PortAccessRefused(PortPermissionRefusalLine(base, base + 7u, err, geteuid() == 0, ReadLockdown()));
  }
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

void PortBlockRecheck(uint16_t basePort) {
  // A block never touched is checked at its first access.
  const uint16_t base = basePort & PortBlockMask;
  if (IsOpen(base)) GuardBlock(base);
}
