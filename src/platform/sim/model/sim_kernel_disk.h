#pragma once
// Simulated kernel disks: /dev/sdX as the kernel shows them, each a SCSI
// disk whose ATA PASS-THROUGH (16) commands a SCSI-ATA translation hands to
// the simulated drive behind it, as libata does: the drive model of the
// port channels, reached through registers of its own (no port of the PC).
// The answers take the forms Linux 6.1 gives them: GOOD for a data-in
// command, descriptor sense with the ATA Status Return for a non-data
// command sent with CK_COND, fixed sense with the registers in bytes 8-11
// for a command the drive refused, ILLEGAL REQUEST from a disk with no
// ATA drive behind it. Faults at this level strike before the drive sees
// the command.
#include <array>
#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include "platform/kernel_disks.h"
#include "platform/sim/model/sim_channels.h"
#include "platform/sim/model/sim_drive.h"

// Where the disk hangs: a libata port, a USB bridge, or a SCSI host that
// is neither (megaraid_sas, virtio-scsi), which discovery leaves out.
enum class SimKernelBus : uint8_t { Ata, Usb, Scsi };

enum class SimPassThroughFaultResult : uint8_t {
  SenseError,        // CHECK CONDITION, HARDWARE ERROR 04h/44h, no registers
  PermissionDenied,  // SG_IO fails with EPERM
  Timeout,           // no answer within the command's limit
  Aborted,           // CHECK CONDITION, ABORTED COMMAND 0Bh/47h on the way, no registers
  ShortTransfer,     // a data-in command brings half its sector (residual 256)
  NoData,            // a data-in command answers GOOD with a residual of 0 but moves no byte
};

// Strikes the From-th to the Until-th (0: no end) pass-through command of
// that kind, counting from 1.
struct SimPassThroughFault {
  SimAtaCommand Command = SimAtaCommand::Identify;
  SimPassThroughFaultResult Result = SimPassThroughFaultResult::SenseError;
  uint32_t From = 1;
  uint32_t Until = 0;
};

struct SimKernelDisk {
  std::string Name;  // "sda"
  SimKernelBus Bus = SimKernelBus::Ata;
  // The PCI function the disk hangs under, bus and device * 8 + function;
  // none when OnPci is false.
  bool OnPci = false;
  uint8_t PciBus = 0;
  uint8_t PciDevFn = 0;
  // A disk on USB: its USB device's vendor:product and revision (bcdDevice);
  // UsbIdKnown false when the machine gives none.
  bool UsbIdKnown = false;
  uint16_t UsbVendor = 0;
  uint16_t UsbProduct = 0;
  uint16_t UsbRevision = 0;
  bool Mounted = false;  // the disk or a partition of it is mounted
  // The drive behind the translation as unit 0 of a channel no port
  // reaches; empty for a disk that is no ATA drive (a USB stick).
  SimChannel Link;
  std::vector<SimPassThroughFault> Faults;
  // The SAT CDB lengths the translation takes: ATA PASS-THROUGH (16), (12).
  bool Takes16 = true;
  bool Takes12 = true;
  // Every pass-through command the disk took, by kind, and every CDB.
  std::map<SimAtaCommand, uint32_t> Received;
  std::vector<std::array<uint8_t, 16>> Cdbs;

  SimDrive* Drive() { return Link.Drives[0] ? &*Link.Drives[0] : nullptr; }
};

// Adds a kernel disk; with a setup, an ATA drive behind it. Throws
// std::invalid_argument for a name taken or too long, or a bad setup.
SimKernelDisk& SimAddKernelDisk(const std::string& name, SimKernelBus bus, const SimDriveSetup* setup);
SimKernelDisk* SimFindKernelDisk(const std::string& name);

// One SG_IO call to the disk.
KernelReply SimKernelDiskCommand(SimKernelDisk& disk, const KernelCommand& command);
