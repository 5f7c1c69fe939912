// The live kernel disks: /sys/block for the list, SG_IO on /dev/sdX for
// each command.
#include "platform/kernel_disks.h"

#include <fcntl.h>
#include <scsi/sg.h>
#include <sys/ioctl.h>
#include <unistd.h>

#include <cerrno>
#include <optional>
#include <string>

#include "platform/linux/kernel_disks/sysfs_disks.h"
#include "platform/linux/machine/whole_file.h"

namespace {

constexpr const char* BlockRoot = "/sys/block";
constexpr const char* MountInfo = "/proc/self/mountinfo";
// SG_IO's host and driver codes for a command that ran out of time.
constexpr unsigned short HostTimedOut = 0x03;      // DID_TIME_OUT
constexpr unsigned short DriverTimedOut = 0x06;    // DRIVER_TIMEOUT
constexpr unsigned short DriverStatusMask = 0x0F;  // DRIVER_SENSE (08h) aside

bool Refusal(int err) { return err == EPERM || err == EACCES; }

}  // namespace

int KernelDisksFind(KernelDisk* disks, int limit) {
  // Without the mount table, every USB disk counts as mounted.
  std::string mountInfo;
  if (!ReadWholeFile(MountInfo, mountInfo)) return FindKernelDisksIn(BlockRoot, std::nullopt, disks, limit);
  return FindKernelDisksIn(BlockRoot, mountInfo, disks, limit);
}

namespace {
std::string NamedDriveDatabase;
}  // namespace

DriveDatabaseTexts KernelDisksDriveDatabase() { return ReadDriveDatabaseFiles(NamedDriveDatabase); }

void UseDriveDatabaseFile(const std::string& file) { NamedDriveDatabase = file; }

KernelReply KernelDiskCommand(const char* disk, const KernelCommand& command) {
  KernelReply reply;
  const std::string path = std::string("/dev/") + disk;
  // O_NONBLOCK: a removable disk without a medium opens all the same.
  const int fd = open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
  if (fd < 0) {
    const int err = errno;
    if (Refusal(err)) {
      KernelDiskAccessRefused(disk, err, geteuid() == 0);
      reply.Result = KernelCommandResult::Refused;
    }
    return reply;
  }
  sg_io_hdr_t io{};
  io.interface_id = 'S';
  io.dxfer_direction = command.DataInLength != 0 ? SG_DXFER_FROM_DEV : SG_DXFER_NONE;
  io.cmd_len = command.CdbLength;
  io.cmdp = const_cast<unsigned char*>(command.Cdb);
  io.dxfer_len = command.DataInLength;
  io.dxferp = command.DataIn;
  io.mx_sb_len = KernelSenseBytes;
  io.sbp = reply.Sense;
  io.timeout = command.LimitMilliseconds;
  const int result = ioctl(fd, SG_IO, &io);
  const int err = errno;
  close(fd);
  if (result != 0) {
    if (Refusal(err)) {
      KernelDiskAccessRefused(disk, err, geteuid() == 0);
      reply.Result = KernelCommandResult::Refused;
    }
    return reply;
  }
  if (io.host_status == HostTimedOut || (io.driver_status & DriverStatusMask) == DriverTimedOut) {
    reply.Result = KernelCommandResult::TimedOut;
    return reply;
  }
  if (io.host_status != 0) return reply;
  reply.Result = KernelCommandResult::Delivered;
  reply.ScsiStatus = io.status;
  reply.SenseLength = io.sb_len_wr;
  reply.Residual = io.resid;
  return reply;
}
