#include "ata/smart.h"

#include "ata/ata_constants.h"
#include "ata/drive_record.h"
#include "ata/kernel_way.h"
#include "ata/replay_mode.h"
#include "ata/task_file.h"
#include "platform/ports.h"

namespace {

uint16_t Port(uint16_t offset) { return static_cast<uint16_t>(DriveRecord.BasePort + offset); }

bool DrqShown() { return (LastStatus & status::Drq) != 0; }

// The data phase of a SMART read, on the status the completion wait ended
// with: no status read follows the data.
void ReadSector(uint16_t (&raw)[256], Block512& block) {
  for (uint16_t& word : raw) word = PortReadWord(Port(reg::Data));
  for (int i = 0; i < 256; ++i) {
    block.Bytes[2 * i] = static_cast<uint8_t>(raw[i]);
    block.Bytes[2 * i + 1] = static_cast<uint8_t>(raw[i] >> 8);
  }
}

// The registers of a SMART command, for the kernel way.
AtaTaskFile SmartTaskFile(uint8_t subcommand, int sectorCount) {
  AtaTaskFile command;
  command.Features = subcommand;
  command.SectorCount = sectorCount == NoSectorCount ? 0 : static_cast<uint8_t>(sectorCount);
  command.LbaMid = smart::SignatureLow;
  command.LbaHigh = smart::SignatureHigh;
  command.Device = DeviceSelect(0);
  command.Command = command::Smart;
  return command;
}

// A SMART read through the kernel: its outcome, and the sector kept in raw
// and block only when all 512 bytes came.
PassThroughOutcome KernelSmartRead(uint8_t subcommand, uint16_t (&raw)[256], Block512& block) {
  uint8_t sector[AtaSectorBytes];
  const PassThroughOutcome outcome = KernelAtaCommand(SmartTaskFile(subcommand, NoSectorCount),
                                                      AtaDataPhase::SectorIn,
                                                      sector,
                                                      TimeoutBaseTicks * SmartCommandTimeoutFactor);
  if (outcome.DataComplete) {
    for (int i = 0; i < 256; ++i) raw[i] = static_cast<uint16_t>(sector[2 * i] | sector[2 * i + 1] << 8);
    for (int i = 0; i < 512; ++i) block.Bytes[i] = sector[i];
  }
  return outcome;
}

}  // namespace

bool SmartCommand(uint8_t subcommand, int sectorCount, uint8_t timeoutFactor) {
  if (CurrentKernelDisk != 0) {
    return KernelAtaCommand(
               SmartTaskFile(subcommand, sectorCount), AtaDataPhase::None, nullptr, TimeoutBaseTicks * timeoutFactor)
        .Answered;
  }
  EnsurePortBlockStillFree(DriveRecord.BasePort);
  // Readiness is read from whichever device of the channel was selected
  // last; the device is selected only with the other registers below.
  if (!AtaWaitReady()) return false;
  PortWriteByte(Port(reg::Features), subcommand);
  if (sectorCount != NoSectorCount) PortWriteByte(Port(reg::SectorCount), static_cast<uint8_t>(sectorCount));
  PortWriteByte(Port(reg::CylinderLow), smart::SignatureLow);
  PortWriteByte(Port(reg::CylinderHigh), smart::SignatureHigh);
  PortWriteByte(Port(reg::DeviceHead), DeviceSelect(DriveRecord.Unit));
  PortWriteByte(Port(reg::Command), command::Smart);
  return AtaWaitComplete(timeoutFactor);
}

bool SmartSetEnabled(bool enable) {
  if (ReplayMode) return false;  // a replayed drive cannot be switched
  const uint8_t subcommand = enable ? smart::EnableOperations : smart::DisableOperations;
  return SmartCommand(subcommand, NoSectorCount, SmartSwitchTimeoutFactor) && AtaStatusShows(status::Drdy);
}

bool SmartSetAutoOffline(bool enable) {
  if (ReplayMode) return false;
  const uint8_t sectorCount = enable ? smart::AutoOfflineEnable : smart::AutoOfflineDisable;
  return SmartCommand(smart::AutoOffline, sectorCount, SmartCommandTimeoutFactor) && AtaStatusShows(status::Drdy);
}

bool SmartReadThresholds() {
  // Replay: the record holds thresholds when its first word is not 0.
  if (ReplayMode) return DriveRecord.Thresholds.Word(0) != 0;
  if (CurrentKernelDisk != 0)
    return KernelSmartRead(smart::ReadThresholds, RawThresholds, DriveRecord.Thresholds).Answered;
  if (!SmartCommand(smart::ReadThresholds, NoSectorCount, SmartCommandTimeoutFactor)) return false;
  // The thresholds count as read once the command has completed, even when
  // the drive refused it: nothing in a run looks at them, newer drives have
  // dropped the command, and refusing them would turn away drives that can
  // do everything the switch needs. Only the Data register waits for DRQ:
  // without it the thresholds stay as they were.
  if (DrqShown()) ReadSector(RawThresholds, DriveRecord.Thresholds);
  return true;
}

bool SmartReadData() {
  if (ReplayMode) return DriveRecord.SmartData.Word(0) != 0;
  if (CurrentKernelDisk != 0) {
    const PassThroughOutcome outcome = KernelSmartRead(smart::ReadData, RawSmartData, DriveRecord.SmartData);
    return outcome.Answered && AtaStatusShows(status::Drdy) && outcome.DataComplete;
  }
  if (!SmartCommand(smart::ReadData, NoSectorCount, SmartCommandTimeoutFactor)) return false;
  // The data are there only when the drive is ready, error-free and
  // asking for the transfer.
  if (!AtaStatusShows(status::Drdy | status::Drq)) return false;
  ReadSector(RawSmartData, DriveRecord.SmartData);
  return true;
}

bool SmartReadAll() {
  if (!ReplayMode) SmartSetEnabled(true);
  if (!SmartReadThresholds()) return false;
  return SmartReadData();
}
