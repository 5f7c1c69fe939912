/*
 * Carries one ATA command to a kernel disk and turns the SCSI answer into the command's end. The
 * protocol of the way builds the CDB, KernelDiskCommand sends it, a second command fetches the
 * registers where the protocol has one, and the protocol's Decode joins both into an outcome. That
 * outcome sets LastStatus and LastError and fills the returned end. A plain read of a bridge's own
 * bytes goes by the same call but leaves those two alone.
 */
#include "ata/kernel_way.h"

#include "ata/drive_record.h"
#include "ata/drive_table.h"
#include "platform/kernel_disks.h"
#include "platform/ticks.h"

namespace {

// The factor 1000.0 makes this a floating-point product, so a large tick count does not wrap at 32
// bits; a fraction of a millisecond is cut off.
uint32_t TicksToMilliseconds(uint32_t ticks) { return static_cast<uint32_t>(ticks * 1000.0 / TicksPerSecond); }

// Reads all 512 bytes, so it is asked only after DataComplete is found set.
bool AllZero(const uint8_t* sector) {
  for (uint32_t i = 0; i < AtaSectorBytes; ++i)
    if (sector[i] != 0) return false;
  return true;
}

// The largest register reply of any protocol.
constexpr uint32_t RegisterReplyBytes = 16;

// A protocol's register read after a command: true, and the registers in
// reply, when the bridge delivered them whole.
bool ReadRegisters(const KernelDisk& disk, const KernelWay& way, uint32_t limitMilliseconds,
                   uint8_t (&reply)[RegisterReplyBytes]) {
  uint8_t cdb[PassThroughCdbBytes] = {};
  uint32_t replyBytes = 0;
  KernelCommand request;
  request.Cdb = cdb;
  // BuildRegisterRead also sets replyBytes, which must not exceed the 16 bytes of reply.
  request.CdbLength = static_cast<uint8_t>(way.Protocol->BuildRegisterRead(way.Bridge, cdb, replyBytes));
  for (uint8_t& b : reply) b = 0;
  request.DataIn = reply;
  request.DataInLength = replyBytes;
  request.LimitMilliseconds = limitMilliseconds;
  const KernelReply answer = KernelDiskCommand(disk.Name, request);
  return answer.Result == KernelCommandResult::Delivered && answer.ScsiStatus == scsi::Good && answer.Residual == 0;
}

}  // namespace

// On false, data may hold zeros or part of an answer, so the caller must not use it.
bool KernelDiskReadBytes(int diskNumber, const uint8_t* cdb, int cdbLength, uint8_t* data, uint32_t length,
                         uint32_t limitTicks) {
  KernelCommand request;
  request.Cdb = cdb;
  request.CdbLength = static_cast<uint8_t>(cdbLength);
  for (uint32_t i = 0; i < length; ++i) data[i] = 0;
  request.DataIn = data;
  request.DataInLength = length;
  request.LimitMilliseconds = TicksToMilliseconds(limitTicks);
  const KernelReply answer = KernelDiskCommand(KernelDiskTable[diskNumber - 1].Name, request);
  return answer.Result == KernelCommandResult::Delivered && answer.ScsiStatus == scsi::Good && answer.Residual == 0;
}

AtaCommandEnd KernelWayCommand(const KernelWay& way, const AtaTaskFile& command, AtaDataPhase phase, uint8_t* sector,
                               uint32_t limitTicks) {
  const KernelDisk& disk = KernelDiskTable[way.DiskNumber - 1];
  // Replaces the caller's limit, and the register read that may follow gets the same one.
  if (command.Command == command::IdentifyDevice && disk.Bus == KernelDiskBus::Usb) limitTicks = UsbIdentifyLimitTicks;
  uint8_t cdb[PassThroughCdbBytes] = {};
  KernelCommand request;
  request.Cdb = cdb;
  request.CdbLength = static_cast<uint8_t>(way.Protocol->BuildCdb(command, phase, way.Bridge, cdb));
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
  bool notTaken = false;
  // Without a delivered answer the outcome keeps its defaults, so LastStatus and LastError become
  // 0 rather than keeping an earlier command's values.
  if (reply.Result == KernelCommandResult::Delivered) {
    const ScsiAnswer answer{reply.ScsiStatus, reply.Sense, reply.SenseLength, reply.Residual};
    notTaken = CommandNotTaken(answer);
    uint8_t registers[RegisterReplyBytes];
    const bool withRegisters = way.Protocol->BuildRegisterRead != nullptr;
    // A command that was not taken never reached the drive, so its registers would tell of an
    // earlier one; they are not read.
    const bool registersRead =
        withRegisters && !notTaken && ReadRegisters(disk, way, request.LimitMilliseconds, registers);
    outcome = way.Protocol->Decode(answer, registersRead ? registers : nullptr, phase);
  }
  LastStatus = outcome.Status;
  LastError = outcome.Error;
  // No drive delivers a sector of zeros, IDENTIFY or SMART: such a sector
  // is no data.
  AtaCommandEnd end{outcome.Answered, outcome.Status, outcome.Error, outcome.DataComplete && !AllZero(sector)};
  // Refused and TimedOut come from the kernel's result, NotTaken from a delivered answer's sense
  // data, so NotTaken never stands together with either.
  end.Refused = reply.Result == KernelCommandResult::Refused;
  end.TimedOut = reply.Result == KernelCommandResult::TimedOut;
  end.NotTaken = notTaken;
  return end;
}
