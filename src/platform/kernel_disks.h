#pragma once
// The disks the kernel drives (sda, sdb, ...) that may hold an ATA drive
// behind a SCSI-ATA translation, and one SCSI command to such a disk
// through the SCSI generic ioctl (SG_IO). A provider only moves bytes:
// what the command and the answer mean is the ATA layer's business.
#include <cstdint>
#include <string>

#include "platform/drive_database_files.h"

// How the kernel reaches a disk: through a libata driver (ahci, ata_piix,
// pata_*), or through a USB bridge (usb-storage, uas) that may or may not
// translate ATA PASS-THROUGH.
enum class KernelDiskBus : uint8_t { Ata, Usb };

constexpr int KernelDiskNameLength = 15;
struct KernelDisk {
  char Name[KernelDiskNameLength + 1];  // under /dev, "sda"
  KernelDiskBus Bus;
  // The PCI function of domain 0 the disk hangs under, nearest the disk
  // (its SATA or SCSI controller, or the USB host controller); OnPci false
  // when it lies under none.
  bool OnPci;
  uint8_t PciBus;
  uint8_t PciDevFn;
  // A disk on USB: the USB device it belongs to, as its idVendor,
  // idProduct and bcdDevice name it (152d:2338, revision 0100h), by which
  // smartmontools' drive database names bridges; UsbIdKnown false when the
  // device gave none of them, or on another bus.
  bool UsbIdKnown = false;
  uint16_t UsbVendor = 0;
  uint16_t UsbProduct = 0;
  uint16_t UsbRevision = 0;
  // The disk itself or one of its partitions is mounted: a vendor's
  // pass-through, which may reset the bridge or drop the drive, is never
  // sent to it.
  bool Mounted = false;
};

// Fills disks with at most `limit` of the kernel's disks, in the kernel's
// order (sda, sdb, ..., sdz, sdaa), and returns how many. A disk that is
// neither libata's nor on USB (megaraid_sas, virtio-scsi, ...) is left out:
// nothing is ever sent to it.
int KernelDisksFind(KernelDisk* disks, int limit);

// smartmontools' drive database, whose USB entries name the pass-through
// protocol of each USB bridge: the files smartctl reads, in its order, or
// the one named by UseDriveDatabaseFile alone.
DriveDatabaseTexts KernelDisksDriveDatabase();
void UseDriveDatabaseFile(const std::string& file);

// One command with an optional data-in phase.
struct KernelCommand {
  const uint8_t* Cdb = nullptr;
  uint8_t CdbLength = 0;
  uint8_t* DataIn = nullptr;
  uint32_t DataInLength = 0;
  uint32_t LimitMilliseconds = 0;
};

enum class KernelCommandResult : uint8_t {
  Delivered,  // the disk answered: ScsiStatus, Sense and Residual hold its answer
  TimedOut,   // no answer within the limit
  Failed,     // the disk could not be opened or the ioctl failed
  Refused,    // the system refused the program the disk (KernelDiskAccessRefused said so)
};

constexpr int KernelSenseBytes = 32;
struct KernelReply {
  KernelCommandResult Result = KernelCommandResult::Failed;
  uint8_t ScsiStatus = 0;
  uint8_t Sense[KernelSenseBytes] = {};
  uint8_t SenseLength = 0;
  int32_t Residual = 0;
};

// Sends one command to /dev/<disk>. When the system refuses the program
// the disk (EPERM, EACCES), KernelDiskAccessRefused says so and the result
// is Refused, unless the refusal ended the program.
KernelReply KernelDiskCommand(const char* disk, const KernelCommand& command);

// The system refused a disk: the refusal "no access to /dev/sda through
// SG_IO: ..." (RefuseAccess), which ends the program but in the
// command-line mode.
void KernelDiskAccessRefused(const char* disk, int err, bool root);
