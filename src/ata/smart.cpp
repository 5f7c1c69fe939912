#include "ata/smart.h"

#include "ata/ata_constants.h"
#include "ata/drive_record.h"
#include "ata/replay_mode.h"
#include "ata/task_file.h"
#include "platform/ports.h"

namespace {

uint16_t Port(uint16_t offset) { return static_cast<uint16_t>(DriveRecord.BasePort + offset); }

// Whether the status that ended the completion wait shows every bit of
// `required` set and ERR clear: the drive's verdict on the command. A drive
// that refused it ends with ERR (51h); one that has gone reads 00h.
bool DriveShows(uint8_t required) { return (LastStatus & (required | status::Err)) == required; }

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

}  // namespace

bool SmartCommand(uint8_t subcommand, int sectorCount, uint8_t timeoutFactor) {
  PortBlockBeforeCommand(DriveRecord.BasePort);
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
  return SmartCommand(subcommand, NoSectorCount, SmartSwitchTimeoutFactor) && DriveShows(status::Drdy);
}

bool SmartSetAutoOffline(bool enable) {
  if (ReplayMode) return false;
  const uint8_t sectorCount = enable ? smart::AutoOfflineEnable : smart::AutoOfflineDisable;
  return SmartCommand(smart::AutoOffline, sectorCount, SmartCommandTimeoutFactor) && DriveShows(status::Drdy);
}

bool SmartReadThresholds() {
  // Replay: the record holds thresholds when its first word is not 0.
  if (ReplayMode) return DriveRecord.Thresholds.Word(0) != 0;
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
  if (!SmartCommand(smart::ReadData, NoSectorCount, SmartCommandTimeoutFactor)) return false;
  // The data are there only when the drive is ready, error-free and
  // asking for the transfer.
  if (!DriveShows(status::Drdy | status::Drq)) return false;
  ReadSector(RawSmartData, DriveRecord.SmartData);
  return true;
}

bool SmartReadAll() {
  if (!ReplayMode) SmartSetEnabled(true);
  if (!SmartReadThresholds()) return false;
  return SmartReadData();
}
