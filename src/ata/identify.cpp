#include "ata/identify.h"

#include "ata/ata_constants.h"
#include "ata/replay.h"
#include "ata/replay_mode.h"
#include "ata/task_file.h"
#include "platform/ports.h"
#include "platform/ticks.h"

namespace {

bool DataWaiting(uint8_t statusValue) { return (statusValue & status::IdentifyJudged) == status::IdentifyReady; }

// A drive never delivers an IDENTIFY block of zeros: such a record in a
// replay file is a record kept free for a base port where no drive was.
bool AllZero(const IdentifyBlock& block) {
  for (uint8_t b : block.Bytes) {
    if (b != 0) return false;
  }
  return true;
}

bool ReplayIdentify(uint16_t basePort) { return ReplayLoad(basePort) && !AllZero(DriveRecord.Identify); }

}  // namespace

bool AtaIdentify(uint16_t basePort, uint8_t unit, IdentifyBlock& buffer) {
  // Replay: the record numbered by the base port fills the whole
  // DriveRecord; no port is touched and the buffer is not written.
  if (ReplayMode && ReplayFileName[0] != '\0') return ReplayIdentify(basePort);
  for (uint8_t& b : buffer.Bytes) b = 0;
  PortBlockBeforeCommand(basePort);
  const auto statusPort = static_cast<uint16_t>(basePort + reg::Status);
  const uint8_t select = DeviceSelect(unit);
  PortWriteByte(static_cast<uint16_t>(basePort + reg::DeviceHead), select);

  // Wait for BSY to clear, then decide on a fresh read: a drive that clears
  // BSY just as the limit runs out is still taken.
  uint32_t start = TickCount();
  while ((PortReadByte(statusPort) & status::Bsy) != 0 && !TicksRunOut(start, IdentifyLimitTicks)) {}
  if ((PortReadByte(statusPort) & status::Bsy) != 0) return false;

  PortWriteByte(static_cast<uint16_t>(basePort + reg::DeviceHead), select);
  PortWriteByte(static_cast<uint16_t>(basePort + reg::Command), command::IdentifyDevice);

  // Status must read 58h, the obsolete IDX and CORR aside: a drive that
  // pulses its index mark between the poll and the fresh read is still
  // there. A drive that refuses the command fails here, after the full limit.
  start = TickCount();
  while (!DataWaiting(PortReadByte(statusPort)) && !TicksRunOut(start, IdentifyLimitTicks)) {}
  if (!DataWaiting(PortReadByte(statusPort))) return false;

  for (int i = 0; i < 256; ++i) {
    const uint16_t word = PortReadWord(static_cast<uint16_t>(basePort + reg::Data));
    buffer.Bytes[2 * i] = static_cast<uint8_t>(word);
    buffer.Bytes[2 * i + 1] = static_cast<uint8_t>(word >> 8);
  }
  for (const auto& range : IdentifyTextWordRanges) {
    for (int w = range[0]; w <= range[1]; ++w) {
      const uint8_t low = buffer.Bytes[2 * w];
      buffer.Bytes[2 * w] = buffer.Bytes[2 * w + 1];
      buffer.Bytes[2 * w + 1] = low;
    }
  }
  DriveRecord.IdentifyWord47 = buffer.Word(identify::MultipleWord);
  return true;
}
