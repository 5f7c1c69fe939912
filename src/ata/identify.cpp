#include "ata/identify.h"

#include "ata/ata_command.h"
#include "ata/ata_constants.h"
#include "ata/drive_command.h"
#include "ata/port_way.h"
#include "ata/replay.h"
#include "ata/replay_mode.h"

namespace {

// A drive never delivers an IDENTIFY block of zeros: such a record in a
// replay file is a record kept free for a base port where no drive was.
bool AllZero(const IdentifyBlock& block) {
  for (uint8_t b : block.Bytes) {
    if (b != 0) return false;
  }
  return true;
}

bool ReplayIdentify(uint16_t basePort) { return ReplayLoad(basePort) && !AllZero(DriveRecord.Identify); }

// The sector as the drive delivered it into buffer, the text words (first
// character in the high byte) put in reading order, and word 47 kept in
// the record.
void Arrange(const uint8_t (&sector)[AtaSectorBytes], IdentifyBlock& buffer) {
  for (uint32_t i = 0; i < AtaSectorBytes; ++i) buffer.Bytes[i] = sector[i];
  for (const auto& range : IdentifyTextWordRanges) {
    for (int w = range[0]; w <= range[1]; ++w) {
      const uint8_t low = buffer.Bytes[2 * w];
      buffer.Bytes[2 * w] = buffer.Bytes[2 * w + 1];
      buffer.Bytes[2 * w + 1] = low;
    }
  }
  DriveRecord.IdentifyWord47 = buffer.Word(identify::MultipleWord);
}

AtaTaskFile IdentifyTaskFile() {
  AtaTaskFile command;
  command.Device = DeviceSelect(0);
  command.Command = command::IdentifyDevice;
  command.Written = written::Device;
  return command;
}

}  // namespace

bool AtaIdentifyCurrent(IdentifyBlock& buffer) {
  // A replayed drive comes from its record; replay has no kernel slot.
  if (ReplayMode) return AtaIdentify(DriveRecord.BasePort, DriveRecord.Unit, buffer);
  for (uint8_t& b : buffer.Bytes) b = 0;
  uint8_t sector[AtaSectorBytes];
  const AtaCommandEnd end = AtaSendCommand(IdentifyTaskFile(), AtaDataPhase::SectorIn, sector, IdentifyLimitTicks);
  // Done when the drive ended it ready and without error and all 512 bytes
  // came.
  if (!end.Completed || !StatusShows(end.Status, status::Drdy) || !end.SectorCame) return false;
  Arrange(sector, buffer);
  return true;
}

bool AtaIdentify(uint16_t basePort, uint8_t unit, IdentifyBlock& buffer) {
  // Replay: the record numbered by the base port fills the whole
  // DriveRecord; no port is touched and the buffer is not written.
  if (ReplayMode && ReplayFileName[0] != '\0') return ReplayIdentify(basePort);
  for (uint8_t& b : buffer.Bytes) b = 0;
  uint8_t sector[AtaSectorBytes];
  if (!PortIdentify(basePort, unit, sector)) return false;
  Arrange(sector, buffer);
  return true;
}
