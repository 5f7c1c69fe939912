#include "ata/smart.h"

#include "ata/ata_command.h"
#include "ata/ata_constants.h"
#include "ata/drive_command.h"
#include "ata/drive_record.h"
#include "ata/replay_mode.h"
#include "ata/task_file_waits.h"

namespace {

// The registers of a SMART command: the subcommand, the sector count when
// one is given, the signature; Sector Number is never written.
AtaTaskFile SmartTaskFile(uint8_t subcommand, int sectorCount) {
  AtaTaskFile command;
  command.Features = subcommand;
  command.LbaMid = smart::SignatureLow;
  command.LbaHigh = smart::SignatureHigh;
  command.Device = DeviceSelect(0);
  command.Command = command::Smart;
  command.Written = written::Features | written::LbaMid | written::LbaHigh | written::Device;
  if (sectorCount != NoSectorCount) {
    command.SectorCount = static_cast<uint8_t>(sectorCount);
    command.Written |= written::SectorCount;
  }
  return command;
}

// A SMART read: its end, and the sector in raw and block when it came.
AtaCommandEnd SmartRead(uint8_t subcommand, AtaDataPhase phase, uint16_t (&raw)[256], Block512& block) {
  uint8_t sector[AtaSectorBytes];
  const AtaCommandEnd end = AtaSendCommand(
      SmartTaskFile(subcommand, NoSectorCount), phase, sector, TimeoutBaseTicks * SmartCommandTimeoutFactor);
  if (end.SectorCame) {
    for (int i = 0; i < 256; ++i) raw[i] = static_cast<uint16_t>(sector[2 * i] | sector[2 * i + 1] << 8);
    for (uint32_t i = 0; i < AtaSectorBytes; ++i) block.Bytes[i] = sector[i];
  }
  return end;
}

}  // namespace

bool SmartCommand(uint8_t subcommand, int sectorCount, uint8_t timeoutFactor) {
  return AtaSendCommand(
             SmartTaskFile(subcommand, sectorCount), AtaDataPhase::None, nullptr, TimeoutBaseTicks * timeoutFactor)
      .Completed;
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
  // The thresholds count as read once the command has completed, even when
  // the drive refused it: nothing in a run looks at them, newer drives have
  // dropped the command, and refusing them would turn away drives that can
  // do everything the switch needs. On the ports the Data register is read
  // whenever DRQ shows; without the sector the thresholds stay as they were.
  return SmartRead(smart::ReadThresholds, AtaDataPhase::SectorInOnDrq, RawThresholds, DriveRecord.Thresholds).Completed;
}

bool SmartReadData() {
  if (ReplayMode) return DriveRecord.SmartData.Word(0) != 0;
  // The data are there only when the drive ended the command ready and
  // error-free and all 512 bytes came: on the ports DRQ asked for the
  // transfer, through the kernel the whole sector arrived.
  const AtaCommandEnd end = SmartRead(smart::ReadData, AtaDataPhase::SectorIn, RawSmartData, DriveRecord.SmartData);
  return end.Completed && StatusShows(end.Status, status::Drdy) && end.SectorCame;
}

bool SmartReadAll() {
  if (!ReplayMode) SmartSetEnabled(true);
  if (!SmartReadThresholds()) return false;
  return SmartReadData();
}
