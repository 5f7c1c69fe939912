/*
 * Carries one ATA command to the selected kernel disk as a SCSI request and decodes the reply,
 * leaving its registers where AtaStatusShows looks.
 */
#include "ata/kernel_way.h"

#include "ata/drive_record.h"
#include "platform/kernel_disks.h"
#include "platform/ticks.h"

uint8_t CurrentKernelDisk;

namespace {

uint32_t TicksToMilliseconds(uint32_t ticks) { return static_cast<uint32_t>(ticks * 1000.0 / TicksPerSecond); }

}  // namespace

PassThroughOutcome KernelAtaCommand(const AtaTaskFile& command, AtaDataPhase phase, uint8_t* sector,
                                    uint32_t limitTicks) {
  uint8_t cdb[sat::CdbLength];
  BuildPassThroughCdb(command, phase, cdb);
  KernelCommand request;
  request.Cdb = cdb;
  request.CdbLength = sat::CdbLength;
  if (phase == AtaDataPhase::SectorIn) {
    request.DataIn = sector;
    request.DataInLength = AtaSectorBytes;
  }
  request.LimitMilliseconds = TicksToMilliseconds(limitTicks);
  // Disks count from 1, so disk 1 is entry 0; 0, the port way, would index -1.
  const KernelReply reply = KernelDiskCommand(KernelDiskTable[CurrentKernelDisk - 1].Name, request);
  PassThroughOutcome outcome;
  // An undelivered command keeps the default outcome: unanswered, with zeros that replace the
  // previous command's registers below.
  if (reply.Result == KernelCommandResult::Delivered)
    outcome = DecodePassThrough({reply.ScsiStatus, reply.Sense, reply.SenseLength, reply.Residual}, phase);
  LastStatus = outcome.Status;
  LastError = outcome.Error;
  return outcome;
}
