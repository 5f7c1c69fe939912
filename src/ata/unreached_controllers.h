#pragma once
// The PCI mass-storage controllers whose drives neither way reaches: no
// slot of the drive table takes a channel of theirs, and no kernel drive
// the probe listed hangs under them. Read after the probe.
#include <cstdint>

#include "ata/drive_table.h"
#include "pci/pci_scan.h"

// The ahci driver's name, as Linux binds it to an AHCI controller.
constexpr const char* AhciDriverName = "ahci";

enum class UnreachedKind : uint8_t {
  AhciWithoutDriver,  // SATA in AHCI mode, no task-file ports, and ahci does not drive it
  Nvme,               // NVMe drives are no ATA drives at all
  Raid,               // RAID, SCSI or SAS: their disks are logical or SCSI disks
  Scsi,
  Sas,
};

struct UnreachedController {
  const PciDevice* Function;  // a record of PciDeviceTable
  UnreachedKind Kind;
};

// Fills out with the unreached controllers of PciDeviceTable, in its order,
// and returns how many. present[slot] is non-zero for each slot whose
// drive the probe listed. A controller with an ATA drive behind it in the
// kernel's list, or with a channel in the drive table, is reached; an
// AHCI controller that ahci drives is reached as well, disks or none.
int FindUnreachedControllers(const uint8_t (&present)[ListedSlotLimit + 1],
                             UnreachedController (&out)[PciDeviceTableSize]);
