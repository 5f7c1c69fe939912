#pragma once
// The PCI mass-storage controllers whose drives neither way reaches: no
// slot of the drive table that can answer takes a channel of theirs, and no
// kernel drive the probe listed hangs under them. Read after the probe.
#include <cstdint>

#include "ata/drive_table.h"
#include "pci/pci_scan.h"

// The ahci driver's name, as Linux binds it to an AHCI controller.
constexpr const char* AhciDriverName = "ahci";

// What the controller is, by its subclass.
enum class UnreachedKind : uint8_t {
  Ahci,              // 06h
  Nvme,              // 08h
  Raid,              // 04h
  Scsi,              // 00h
  Sas,               // 07h
  Ata,               // 05h
  OtherMassStorage,  // 80h
  NativeIde,         // 01h with a channel in native mode
};

// Why neither way reaches its drives.
enum class UnreachedReason : uint8_t {
  NoAhciDriver,      // AHCI: no task-file ports, and ahci does not drive it
  NoAtaCommands,     // NVMe drives are no ATA drives at all
  NoAtaDriveBehind,  // RAID, SCSI or SAS without slots: their disks are logical or SCSI disks
  // RAID, ATA or other mass storage whose channels are port slots, which a
  // locked-down kernel keeps silent.
  PortsLockedDown,
  // IDE in native mode without a driver: its channels are no slots (the
  // table takes IDE channels on the legacy ports alone), and the kernel
  // lists none of its drives; under lockdown the ports are closed as well.
  NativeMode,
  NativeModeLockedDown,
};

struct UnreachedController {
  const PciDevice* Function;  // a record of PciDeviceTable
  UnreachedKind Kind;
  UnreachedReason Reason;
};

// Fills out with the unreached controllers of PciDeviceTable, in its order,
// and returns how many. present[slot] is non-zero for each slot whose
// drive the probe listed. A controller with an ATA drive behind it in the
// kernel's list is reached; so is one with a channel in the drive table,
// unless the kernel is locked down; so are an AHCI controller that ahci
// drives and a native-mode IDE controller that any driver drives, disks or
// none.
int FindUnreachedControllers(const uint8_t (&present)[ListedSlotLimit + 1],
                             UnreachedController (&out)[PciDeviceTableSize]);
