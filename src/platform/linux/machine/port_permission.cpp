/*
 * Words the refusal message for a port range. LockdownMode picks the active mode out of a
 * bracketed list, and PortPermissionRefusalLine names that mode or falls back on the errno text.
 */
#include <cerrno>
#include <cstring>

#include "platform/linux/machine/port_access.h"
#include "platform/linux/machine/port_text.h"

// "none [integrity] confidentiality" gives "integrity"; "[none]" and text without a bracket pair
// both give an empty string, which the refusal line takes as no lockdown.
std::string LockdownMode(std::string_view text) {
  size_t open = text.find('[');
  size_t close = text.find(']', open);
  if (open == std::string_view::npos || close == std::string_view::npos) return {};
  std::string mode(text.substr(open + 1, close - open - 1));
  return mode == "none" ? std::string() : mode;
}

std::string PortPermissionRefusalLine(uint32_t first, uint32_t last, int err, bool root,
                                      const std::string& lockdownMode) {
  std::string line = "no access to I/O ports " + PortRangeText(first, last) + ": ";
  // Lockdown is blamed for EPERM alone; any other errno keeps its own text.
  if (!lockdownMode.empty() && err == EPERM)
    return line + "the kernel is locked down (" + lockdownMode + "); start it without lockdown (Secure Boot off)";
  line += std::strerror(err);
  if (err == EPERM) {
    line += root ? " (this root process lacks CAP_SYS_RAWIO: run it outside the container or grant that capability)"
                 : " (run as root)";
  }
  return line;
}
