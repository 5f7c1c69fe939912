#include "ata/unreached_controllers.h"

#include <cstring>

#include "ata/controller_channels.h"
#include "pci/pci_constants.h"
#include "platform/pci_drivers.h"
#include "platform/ports.h"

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

// Whether a driver is bound to the function: `wanted`, or any when nullptr.
bool DrivenBy(const PciDevice& d, const char* wanted) {
  char driver[PciDriverNameLength + 1];
  return PciDriverName(d.Bus, FunctionDevFn(d), driver) && (wanted == nullptr || std::strcmp(driver, wanted) == 0);
}

// The kind of controller whose drives the program may not reach; false
// for the others (an IDE function on the legacy ports, whose channels are
// the legacy slots).
bool KindOf(const PciDevice& d, UnreachedKind& kind) {
  if (d.ClassCode != PciClassMassStorage) return false;
  switch (d.SubClass) {
    case PciSubClassIde:
      kind = UnreachedKind::NativeIde;
      return (d.ProgIf & (PciIdePrimaryNative | PciIdeSecondaryNative)) != 0;
    case PciSubClassSata: kind = UnreachedKind::Ahci; return true;
    case PciSubClassNvm: kind = UnreachedKind::Nvme; return true;
    case PciSubClassRaid: kind = UnreachedKind::Raid; return true;
    case PciSubClassScsi: kind = UnreachedKind::Scsi; return true;
    case PciSubClassSas: kind = UnreachedKind::Sas; return true;
    case PciSubClassAta: kind = UnreachedKind::Ata; return true;
    case PciSubClassOtherMassStorage: kind = UnreachedKind::OtherMassStorage; return true;
    default: return false;
  }
}

// Why the controller of record i, of this kind, is not reached; false when
// it is.
bool ReasonOf(int i, UnreachedKind kind, const uint8_t (&present)[ListedSlotLimit + 1], UnreachedReason& reason) {
  const PciDevice& d = PciDeviceTable[i];
  if (kind == UnreachedKind::Nvme) {
    reason = UnreachedReason::NoAtaCommands;
    return true;
  }
  if (KernelDriveUnder(d, present)) return false;
  const bool lockedDown = PortSpaceLockedDown();
  switch (kind) {
    case UnreachedKind::Ahci: reason = UnreachedReason::NoAhciDriver; return !DrivenBy(d, AhciDriverName);
    case UnreachedKind::NativeIde:
      reason = lockedDown ? UnreachedReason::NativeModeLockedDown : UnreachedReason::NativeMode;
      return !DrivenBy(d, nullptr);
    case UnreachedKind::Raid:
    case UnreachedKind::Ata:
    case UnreachedKind::OtherMassStorage:
      if (PciDeviceGaveSlots[i]) {
        reason = UnreachedReason::PortsLockedDown;
        return lockedDown;
      }
      // An ATA or other mass-storage function without slots gets no line:
      // it may be storage of any kind (a card reader, a flash module), and
      // its drives, if ATA drives, are the kernel's to list.
      reason = UnreachedReason::NoAtaDriveBehind;
      return kind == UnreachedKind::Raid;
    case UnreachedKind::Scsi:
    case UnreachedKind::Sas: reason = UnreachedReason::NoAtaDriveBehind; return true;
    case UnreachedKind::Nvme: break;
  }
  return false;
}

}  // namespace

int FindUnreachedControllers(const uint8_t (&present)[ListedSlotLimit + 1],
                             UnreachedController (&out)[PciDeviceTableSize]) {
  int count = 0;
  for (int i = 1; i <= PciDeviceCount; ++i) {
    UnreachedKind kind;
    UnreachedReason reason;
    if (KindOf(PciDeviceTable[i], kind) && ReasonOf(i, kind, present, reason))
      out[count++] = UnreachedController{&PciDeviceTable[i], kind, reason};
  }
  return count;
}
