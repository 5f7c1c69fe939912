#include "platform/sim/model/sim_kernel_disk.h"

#include <cerrno>
#include <cstring>
#include <stdexcept>

#include "ata/ata_constants.h"
#include "ata/pass_through.h"
#include "platform/sim/model/sim_clock.h"
#include "platform/sim/model/sim_drive_registers.h"
#include "platform/sim/model/sim_machine.h"
#include "platform/ticks.h"

namespace {

// The CDB fields the translation reads (ATA PASS-THROUGH (16), 28-bit).
constexpr int CdbProtocol = 1, CdbFlags = 2, CdbFeatures = 4, CdbSectorCount = 6, CdbLbaLow = 8, CdbLbaMid = 10,
              CdbLbaHigh = 12, CdbDevice = 13, CdbCommand = 14;
constexpr uint8_t SenseKeyHardwareError = 0x04;
constexpr uint8_t AscInternalTargetFailure = 0x44;
constexpr uint8_t AscIoProcessTerminated = 0x47;
// Fixed sense as Linux 6.1 builds it: key in byte 2, additional length 0Ah,
// ASC/ASCQ in bytes 12-13; for a pass-through, Error, Status, Device and
// Sector Count in bytes 8-11.
constexpr uint8_t FixedSenseLength = 18;

void FixedSense(KernelReply& r, uint8_t key, uint8_t asc) {
  r.Result = KernelCommandResult::Delivered;
  r.ScsiStatus = scsi::CheckConditionStatus;
  r.SenseLength = FixedSenseLength;
  r.Sense[0] = sense::FixedCurrent;
  r.Sense[2] = key;
  r.Sense[7] = FixedSenseLength - 8;
  r.Sense[12] = asc;
}

// Descriptor sense 72h with the ATA Status Return descriptor: RECOVERED
// ERROR 00h/1Dh, what a command sent with CK_COND gets when it succeeded.
void StatusReturnSense(KernelReply& r, const SimChannel& link, uint8_t status, uint8_t error) {
  r.Result = KernelCommandResult::Delivered;
  r.ScsiStatus = scsi::CheckConditionStatus;
  uint8_t* s = r.Sense;
  s[0] = sense::DescriptorCurrent;
  s[1] = sense::KeyRecoveredError;
  s[2] = sense::AscNone;
  s[3] = sense::AscqPassThroughInformation;
  s[7] = sense::AtaStatusReturnLength;
  uint8_t* d = s + 8;
  d[0] = sense::AtaStatusReturn;
  d[1] = sense::AtaStatusReturnLength - 2;
  d[sense::AtaStatusReturnError] = error;
  d[5] = link.SectorCount;
  d[7] = link.SectorNumber;
  d[9] = link.CylinderLow;
  d[11] = link.CylinderHigh;
  d[12] = link.DeviceHead;
  d[sense::AtaStatusReturnStatus] = status;
  r.SenseLength = 8 + sense::AtaStatusReturnLength;
}

const SimPassThroughFault* FaultFor(const SimKernelDisk& disk, SimAtaCommand kind, uint32_t nth) {
  for (const SimPassThroughFault& f : disk.Faults) {
    if (f.Command == kind && nth >= f.From && (f.Until == 0 || nth <= f.Until)) return &f;
  }
  return nullptr;
}

uint64_t FinePerMillisecond(uint32_t ms) {
  return static_cast<uint64_t>(ms * TicksPerSecond / 1000.0 * SimFinePerTick);
}

// Lets time pass until the drive has finished its command or the deadline
// comes; true when it finished. The virtual clock jumps, real time is waited.
bool AwaitDrive(SimChannel& link, uint64_t deadlineFine) {
  for (;;) {
    SimAtaRead(link, reg::Status);  // brings the drive up to the present
    const SimDrive& d = *link.Drives[0];
    if (d.Vanished || d.Phase == SimDrivePhase::Hung) {
      if (Machine.Clock.Mode == SimClockMode::Virtual && Machine.Clock.Fine < deadlineFine)
        Machine.Clock.Fine = deadlineFine;
      return false;
    }
    if (d.Phase != SimDrivePhase::Busy) return true;
    if (SimClockFine() >= deadlineFine) return false;
    if (Machine.Clock.Mode == SimClockMode::Virtual)
      Machine.Clock.Fine = d.BusyUntilFine < deadlineFine ? d.BusyUntilFine : deadlineFine;
  }
}

// A fault that answers the command in the drive's place: true, and r its
// answer. The faults that only spoil the data phase answer nothing here.
bool AnswerFault(const SimKernelDisk& disk, const SimPassThroughFault& fault, uint64_t deadline, KernelReply& r) {
  switch (fault.Result) {
    case SimPassThroughFaultResult::SenseError:
      FixedSense(r, SenseKeyHardwareError, AscInternalTargetFailure);
      return true;
    case SimPassThroughFaultResult::PermissionDenied:
      KernelDiskAccessRefused(disk.Name.c_str(), EPERM, false);
      r.Result = KernelCommandResult::Refused;
      return true;
    case SimPassThroughFaultResult::Timeout:
      if (Machine.Clock.Mode == SimClockMode::Virtual) Machine.Clock.Fine = deadline;
      r.Result = KernelCommandResult::TimedOut;
      return true;
    case SimPassThroughFaultResult::Aborted:
      FixedSense(r, sense::KeyAbortedCommand, AscIoProcessTerminated);
      return true;
    case SimPassThroughFaultResult::ShortTransfer:
    case SimPassThroughFaultResult::NoData: break;
  }
  return false;
}

// How much of a data-in command's sector reaches the program under a fault
// that spoils the data phase.
uint32_t KeptBytes(SimPassThroughFaultResult fault, uint32_t length) {
  switch (fault) {
    case SimPassThroughFaultResult::ShortTransfer: return length / 2;
    case SimPassThroughFaultResult::NoData: return 0;
    default: return length;
  }
}

// The drive's data phase read to its end, the first `keep` bytes into data;
// how many came.
uint32_t DrainSector(SimChannel& link, uint8_t* data, uint32_t keep) {
  uint32_t filled = 0;
  while (link.Drives[0]->Phase == SimDrivePhase::DataOut) {
    const uint16_t word = SimAtaReadData(link);
    if (filled + 2 <= keep) {
      data[filled] = static_cast<uint8_t>(word);
      data[filled + 1] = static_cast<uint8_t>(word >> 8);
      filled += 2;
    }
  }
  return filled;
}

// The CDB in the 16-byte form's places: as it came, or a 12-byte one's
// fields moved there; false for a CDB the disk does not translate.
bool AsPassThrough16(const SimKernelDisk& disk, const KernelCommand& command, std::array<uint8_t, 16>& out) {
  const uint8_t* cdb = command.Cdb;
  if (disk.Takes16 && command.CdbLength == sat::CdbLength && cdb[0] == sat::PassThrough16) {
    for (int i = 0; i < sat::CdbLength; ++i) out[i] = cdb[i];
    return true;
  }
  if (!disk.Takes12 || command.CdbLength != sat::Cdb12Length || cdb[0] != sat::PassThrough12) return false;
  out[0] = sat::PassThrough16;
  out[CdbProtocol] = cdb[1];
  out[CdbFlags] = cdb[2];
  constexpr int To16[] = {CdbFeatures, CdbSectorCount, CdbLbaLow, CdbLbaMid, CdbLbaHigh, CdbDevice, CdbCommand};
  for (int i = 0; i < 7; ++i) out[To16[i]] = cdb[3 + i];
  return true;
}

}  // namespace

SimKernelDisk& SimAddKernelDisk(const std::string& name, SimKernelBus bus, const SimDriveSetup* setup) {
  if (name.empty() || name.size() > KernelDiskNameLength)
    throw std::invalid_argument("a disk's name has 1 to " + std::to_string(KernelDiskNameLength) + " characters");
  if (SimFindKernelDisk(name)) throw std::invalid_argument("a second disk named " + name);
  SimKernelDisk disk;
  disk.Name = name;
  disk.Bus = bus;
  if (setup) SimBuildDrive(disk.Link.Drives[0].emplace(), *setup);
  Machine.KernelDisks.push_back(std::move(disk));
  return Machine.KernelDisks.back();
}

SimKernelDisk* SimFindKernelDisk(const std::string& name) {
  for (SimKernelDisk& disk : Machine.KernelDisks)
    if (disk.Name == name) return &disk;
  return nullptr;
}

KernelReply SimKernelDiskCommand(SimKernelDisk& disk, const KernelCommand& command) {
  KernelReply r;
  const uint8_t* cdb = command.Cdb;  // the CDB as the 16-byte form lays it out, once it is known
  std::array<uint8_t, 16> kept{};
  for (int i = 0; i < command.CdbLength && i < 16; ++i) kept[i] = cdb[i];
  disk.Cdbs.push_back(kept);
  r.Residual = static_cast<int32_t>(command.DataInLength);

  // Nothing but ATA PASS-THROUGH is translated, of the lengths the disk
  // takes (the 12-byte form read into the 16-byte one's places); a disk
  // without an ATA drive behind it refuses even that.
  SimDrive* drive = disk.Drive();
  std::array<uint8_t, 16> as16{};
  if (!drive || !AsPassThrough16(disk, command, as16)) {
    FixedSense(r, sense::KeyIllegalRequest, sense::AscInvalidOpcode);
    return r;
  }
  cdb = as16.data();
  const SimAtaCommand kind = SimClassifyCommand(cdb[CdbCommand], cdb[CdbFeatures]);
  const uint32_t nth = ++disk.Received[kind];
  const uint64_t deadline = SimClockFine() + FinePerMillisecond(command.LimitMilliseconds);
  const SimPassThroughFault* fault = FaultFor(disk, kind, nth);
  if (fault != nullptr && AnswerFault(disk, *fault, deadline, r)) return r;
  const bool noData = fault != nullptr && fault->Result == SimPassThroughFaultResult::NoData;

  // The registers go to the drive in the order a driver writes them; libata
  // sets the device bit itself, so Device/Head selects the one drive there.
  SimChannel& link = disk.Link;
  SimAtaWrite(link, reg::Features, cdb[CdbFeatures]);
  SimAtaWrite(link, reg::SectorCount, cdb[CdbSectorCount]);
  SimAtaWrite(link, reg::SectorNumber, cdb[CdbLbaLow]);
  SimAtaWrite(link, reg::CylinderLow, cdb[CdbLbaMid]);
  SimAtaWrite(link, reg::CylinderHigh, cdb[CdbLbaHigh]);
  SimAtaWrite(link, reg::DeviceHead, static_cast<uint8_t>(cdb[CdbDevice] & ~DeviceSelectUnit));
  SimAtaWrite(link, reg::Command, cdb[CdbCommand]);
  if (!AwaitDrive(link, deadline)) {
    r.Result = KernelCommandResult::TimedOut;
    return r;
  }
  const uint8_t statusValue = SimAtaRead(link, reg::Status);
  const uint8_t errorValue = SimAtaRead(link, reg::Error);
  const bool dataIn = (cdb[CdbProtocol] >> 1) == sat::ProtocolPioDataIn;
  const bool checkCondition = (cdb[CdbFlags] & sat::CheckCondition) != 0;

  if ((statusValue & status::Err) != 0 || (statusValue & status::Drdy) == 0) {
    // The drive's refusal: fixed sense, ABORTED COMMAND, its registers in
    // bytes 8-11 where Linux 6.1 puts them. A data phase it still offers
    // is drained by the driver and counts for nothing.
    while (link.Drives[0]->Phase == SimDrivePhase::DataOut) SimAtaReadData(link);
    FixedSense(r, sense::KeyAbortedCommand, sense::AscNone);
    r.Sense[8] = errorValue;
    r.Sense[9] = statusValue;
    r.Sense[10] = link.DeviceHead;
    r.Sense[11] = link.SectorCount;
    return r;
  }
  r.Result = KernelCommandResult::Delivered;
  r.ScsiStatus = scsi::Good;
  if (dataIn) {
    const uint32_t keep = fault == nullptr ? command.DataInLength : KeptBytes(fault->Result, command.DataInLength);
    const uint32_t filled = DrainSector(link, command.DataIn, keep);
    // A bridge that says it moved the sector when it did not.
    r.Residual = noData ? 0 : static_cast<int32_t>(command.DataInLength - filled);
    return r;
  }
  r.Residual = 0;
  if (checkCondition) StatusReturnSense(r, link, SimAtaRead(link, reg::Status), SimAtaRead(link, reg::Error));
  return r;
}
