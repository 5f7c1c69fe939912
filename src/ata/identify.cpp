#include "ata/identify.h"

#include "ata/ata_constants.h"
#include "ata/kernel_way.h"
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

// The text words as a drive delivers them (first character in the high
// byte) put in reading order, and word 47 kept in the record.
void Arrange(IdentifyBlock& buffer) {
  for (const auto& range : IdentifyTextWordRanges) {
    for (int w = range[0]; w <= range[1]; ++w) {
      const uint8_t low = buffer.Bytes[2 * w];
      buffer.Bytes[2 * w] = buffer.Bytes[2 * w + 1];
      buffer.Bytes[2 * w + 1] = low;
    }
  }
  DriveRecord.IdentifyWord47 = buffer.Word(identify::MultipleWord);
}

// IDENTIFY DEVICE through the kernel: done when the drive ended it ready
// and without error and all 512 bytes came. A USB disk gets a short limit:
// most are no ATA drive, and a bridge that does not translate may sit out
// the whole limit before it says so.
bool KernelIdentify(IdentifyBlock& buffer) {
  for (uint8_t& b : buffer.Bytes) b = 0;
  AtaTaskFile command;
  command.Device = DeviceSelect(0);
  command.Command = command::IdentifyDevice;
  const bool usb = KernelDiskTable[CurrentKernelDisk - 1].Bus == KernelDiskBus::Usb;
  uint8_t sector[AtaSectorBytes];
  const PassThroughOutcome outcome =
      KernelAtaCommand(command, AtaDataPhase::SectorIn, sector, usb ? UsbIdentifyLimitTicks : IdentifyLimitTicks);
  if (!outcome.Answered || !AtaStatusShows(status::Drdy) || !outcome.DataComplete) return false;
  for (int i = 0; i < 512; ++i) buffer.Bytes[i] = sector[i];
  Arrange(buffer);
  return true;
}

}  // namespace

bool AtaIdentifyCurrent(IdentifyBlock& buffer) {
  if (CurrentKernelDisk != 0 && !ReplayMode) return KernelIdentify(buffer);
  return AtaIdentify(DriveRecord.BasePort, DriveRecord.Unit, buffer);
}

bool AtaIdentify(uint16_t basePort, uint8_t unit, IdentifyBlock& buffer) {
  // Replay: the record numbered by the base port fills the whole
  // DriveRecord; no port is touched and the buffer is not written.
  if (ReplayMode && ReplayFileName[0] != '\0') return ReplayIdentify(basePort);
  for (uint8_t& b : buffer.Bytes) b = 0;
  // Where the system refuses every port, no drive answers on one: the slot
  // is silent at once, without a single port asked for.
  if (PortSpaceLockedDown()) return false;
  EnsurePortBlockStillFree(basePort);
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
  Arrange(buffer);
  return true;
}
