#pragma once
// The kernel's SCSI disks as /sys/block shows them, and which of them may
// hold an ATA drive: a libata disk (device/vendor "ATA     " and the ATA
// Information VPD page, device/vpd_pg89), or a disk whose device lies
// under a USB device (usb-storage, uas). Every other disk is left out.
// The PCI function nearest the disk on its resolved device path
// (.../0000:00:1f.2/ata1/host0/...) is the controller it hangs under.
#include <optional>
#include <string>

#include "platform/kernel_disks.h"

// A disk on USB is Mounted when the device number ("8:17", in its dev file
// or a partition's) of the disk or of one of its partitions is the source
// of a mount in mountInfo, the text of /proc/self/mountinfo; every disk on
// USB is, without one (nullopt).
//
// The same as KernelDisksFind, from the block folder at blockRoot
// ("/sys/block") and the mounts in mountInfo.
int FindKernelDisksIn(const std::string& blockRoot, const std::optional<std::string>& mountInfo, KernelDisk* disks,
                      int limit);
