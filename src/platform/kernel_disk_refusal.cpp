#include <cerrno>
#include <cstring>
#include <string>

#include "platform/access_refusal.h"
#include "platform/kernel_disks.h"

void KernelDiskAccessRefused(const char* disk, int err, bool root) {
  std::string line = std::string("no access to /dev/") + disk + " through SG_IO: " + std::strerror(err);
  if (err == EPERM || err == EACCES) {
    line += root ? " (this root process lacks CAP_SYS_RAWIO: run it outside the container or grant that capability)"
                 : " (run as root)";
  }
  RefuseAccess(line);
}
