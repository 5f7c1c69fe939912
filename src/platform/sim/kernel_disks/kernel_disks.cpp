// The simulated PC's kernel disks: those on a libata port or a USB bridge,
// in the machine's order, and SG_IO handed to the disk's translation.
#include "platform/kernel_disks.h"

#include <cstring>

#include "platform/sim/model/sim_machine.h"

int KernelDisksFind(KernelDisk* disks, int limit) {
  int count = 0;
  for (const SimKernelDisk& d : Machine.KernelDisks) {
    if (count == limit) break;
    if (d.Bus == SimKernelBus::Scsi) continue;
    KernelDisk& out = disks[count++];
    out = KernelDisk{};
    std::strncpy(out.Name, d.Name.c_str(), KernelDiskNameLength);
    out.Bus = d.Bus == SimKernelBus::Usb ? KernelDiskBus::Usb : KernelDiskBus::Ata;
    out.OnPci = d.OnPci;
    out.PciBus = d.PciBus;
    out.PciDevFn = d.PciDevFn;
    out.UsbIdKnown = d.UsbIdKnown;
    out.UsbVendor = d.UsbVendor;
    out.UsbProduct = d.UsbProduct;
    out.UsbRevision = d.UsbRevision;
    out.Mounted = d.Mounted;
  }
  return count;
}

void UseDriveDatabaseFile(const std::string& file) { Machine.DriveDatabase = file; }

DriveDatabaseTexts KernelDisksDriveDatabase() {
  if (Machine.DriveDatabase.empty()) return {};
  return ReadDriveDatabaseFiles(Machine.DriveDatabase);
}

KernelReply KernelDiskCommand(const char* disk, const KernelCommand& command) {
  SimKernelDisk* d = SimFindKernelDisk(disk);
  if (!d) return KernelReply{};  // no such disk: the open fails
  return SimKernelDiskCommand(*d, command);
}
