#include "ata/unreached_controllers.h"

#include <cstring>

#include "ata/controller_channels.h"
#include "pci/pci_constants.h"
#include "platform/pci_drivers.h"

namespace {

DevFn FunctionDevFn(const PciDevice& d) { return MakeDevFn(d.Device, d.FunctionNo); }

// Whether a drive the probe listed came through the kernel from a disk
// under this function.
bool KernelDriveUnder(const PciDevice& d, const uint8_t (&present)[ListedSlotLimit + 1]) {
  for (int slot = DriveCount + 1; slot <= LastSlot(); ++slot) {
    if (!present[slot] || DriveTable[slot].KernelDiskNumber == 0) continue;
    const KernelDisk& disk = KernelDiskTable[DriveTable[slot].KernelDiskNumber - 1];
    if (disk.OnPci && disk.PciBus == d.Bus && disk.PciDevFn == FunctionDevFn(d)) return true;
  }
  return false;
}

bool DrivenByAhci(const PciDevice& d) {
  char driver[PciDriverNameLength + 1];
  return PciDriverName(d.Bus, FunctionDevFn(d), driver) && std::strcmp(driver, AhciDriverName) == 0;
}

// The kind of controller whose drives the program may not reach; false
// for the others (IDE, ATA, other mass storage: their channels are the
// drive table's business).
bool KindOf(const PciDevice& d, UnreachedKind& kind) {
  if (d.ClassCode != PciClassMassStorage) return false;
  switch (d.SubClass) {
    case PciSubClassSata: kind = UnreachedKind::AhciWithoutDriver; return true;
    case PciSubClassNvm: kind = UnreachedKind::Nvme; return true;
    case PciSubClassRaid: kind = UnreachedKind::Raid; return true;
    case PciSubClassScsi: kind = UnreachedKind::Scsi; return true;
    case PciSubClassSas: kind = UnreachedKind::Sas; return true;
    default: return false;
  }
}

}  // namespace

int FindUnreachedControllers(const uint8_t (&present)[ListedSlotLimit + 1],
                             UnreachedController (&out)[PciDeviceTableSize]) {
  int count = 0;
  for (int i = 1; i <= PciDeviceCount; ++i) {
    const PciDevice& d = PciDeviceTable[i];
    UnreachedKind kind;
    if (!KindOf(d, kind)) continue;
    if (kind != UnreachedKind::Nvme) {
      if (PciDeviceGaveSlots[i] || KernelDriveUnder(d, present)) continue;
      if (kind == UnreachedKind::AhciWithoutDriver && DrivenByAhci(d)) continue;
    }
    out[count++] = UnreachedController{&d, kind};
  }
  return count;
}
