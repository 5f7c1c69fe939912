#include "ata/kernel_way.h"

#include "ata/drive_record.h"
#include "ata/drive_table.h"
#include "platform/kernel_disks.h"
#include "platform/ticks.h"

namespace {

uint32_t TicksToMilliseconds(uint32_t ticks) { return static_cast<uint32_t>(ticks * 1000.0 / TicksPerSecond); }

bool AllZero(const uint8_t* sector) {
  for (uint32_t i = 0; i < AtaSectorBytes; ++i)
    if (sector[i] != 0) return false;
  return true;
}

int BuildSat16(const AtaTaskFile& command, AtaDataPhase phase, uint8_t (&cdb)[PassThroughCdbBytes]) {
  uint8_t sat16[sat::CdbLength];
  BuildPassThroughCdb(command, phase, sat16);
  for (int i = 0; i < sat::CdbLength; ++i) cdb[i] = sat16[i];
  return sat::CdbLength;
}

}  // namespace

const PassThroughProtocol SatPassThrough16 = {BuildSat16, DecodePassThrough};

AtaCommandEnd KernelWayCommand(int diskNumber, const PassThroughProtocol& protocol, const AtaTaskFile& command,
                               AtaDataPhase phase, uint8_t* sector, uint32_t limitTicks) {
  const KernelDisk& disk = KernelDiskTable[diskNumber - 1];
  if (command.Command == command::IdentifyDevice && disk.Bus == KernelDiskBus::Usb &&
      limitTicks > UsbIdentifyLimitTicks)
    limitTicks = UsbIdentifyLimitTicks;
  uint8_t cdb[PassThroughCdbBytes] = {};
  KernelCommand request;
  request.Cdb = cdb;
  request.CdbLength = static_cast<uint8_t>(protocol.BuildCdb(command, phase, cdb));
  if (IsSectorIn(phase)) {
    // Cleared first: a bridge may answer GOOD with a residual of 0 without
    // moving a byte.
    for (uint32_t i = 0; i < AtaSectorBytes; ++i) sector[i] = 0;
    request.DataIn = sector;
    request.DataInLength = AtaSectorBytes;
  }
  request.LimitMilliseconds = TicksToMilliseconds(limitTicks);
  const KernelReply reply = KernelDiskCommand(disk.Name, request);
  PassThroughOutcome outcome;
  if (reply.Result == KernelCommandResult::Delivered)
    outcome = protocol.Decode({reply.ScsiStatus, reply.Sense, reply.SenseLength, reply.Residual}, phase);
  LastStatus = outcome.Status;
  LastError = outcome.Error;
  // No drive delivers a sector of zeros, IDENTIFY or SMART: such a sector
  // is no data.
  AtaCommandEnd end{outcome.Answered, outcome.Status, outcome.Error, outcome.DataComplete && !AllZero(sector)};
  end.Refused = reply.Result == KernelCommandResult::Refused;
  return end;
}
