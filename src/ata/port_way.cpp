#include "ata/port_way.h"

#include "ata/ata_constants.h"
#include "ata/drive_record.h"
#include "ata/task_file_waits.h"
#include "platform/ports.h"
#include "platform/ticks.h"

namespace {

bool IdentifyDataWaiting(uint8_t statusValue) {
  return (statusValue & status::IdentifyJudged) == status::IdentifyReady;
}

uint16_t Port(uint16_t basePort, uint16_t offset) { return static_cast<uint16_t>(basePort + offset); }

// 256 words from the Data register, each low byte first: the sector as the
// drive delivers it. No status read follows the data.
void ReadSector(uint16_t basePort, uint8_t* sector) {
  for (uint32_t i = 0; i < AtaSectorBytes / 2; ++i) {
    const uint16_t word = PortReadWord(Port(basePort, reg::Data));
    sector[2 * i] = static_cast<uint8_t>(word);
    sector[2 * i + 1] = static_cast<uint8_t>(word >> 8);
  }
}

// Whether the status a completed command ended with lets its sector be
// read: SectorIn needs DRDY and DRQ without ERR, SectorInOnDrq DRQ alone.
bool SectorOffered(AtaDataPhase phase, uint8_t statusValue) {
  switch (phase) {
    case AtaDataPhase::SectorIn: return StatusShows(statusValue, status::Drdy | status::Drq);
    case AtaDataPhase::SectorInOnDrq: return (statusValue & status::Drq) != 0;
    case AtaDataPhase::None: break;
  }
  return false;
}

// The registers a command writes, in register order: Features, Sector
// Count, Sector Number, Cylinder Low and High, Device/Head.
constexpr uint16_t WrittenInOrder[] = {
    reg::Features, reg::SectorCount, reg::SectorNumber, reg::CylinderLow, reg::CylinderHigh, reg::DeviceHead};

uint8_t RegisterValue(const AtaTaskFile& command, uint16_t offset) {
  switch (offset) {
    case reg::Features: return command.Features;
    case reg::SectorCount: return command.SectorCount;
    case reg::SectorNumber: return command.LbaLow;
    case reg::CylinderLow: return command.LbaMid;
    case reg::CylinderHigh: return command.LbaHigh;
    case reg::DeviceHead: return static_cast<uint8_t>(command.Device | DeviceSelect(DriveRecord.Unit));
    default: break;
  }
  return 0;
}

// IDENTIFY DEVICE on a block already found free.
bool IdentifyOnFreeBlock(uint16_t basePort, uint8_t unit, uint8_t* sector) {
  const uint16_t statusPort = Port(basePort, reg::Status);
  const uint8_t select = DeviceSelect(unit);
  PortWriteByte(Port(basePort, reg::DeviceHead), select);

  // Wait for BSY to clear, then decide on a fresh read: a drive that clears
  // BSY just as the limit runs out is still taken.
  uint32_t start = TickCount();
  while ((PortReadByte(statusPort) & status::Bsy) != 0 && !TicksRunOut(start, IdentifyLimitTicks)) {}
  if ((PortReadByte(statusPort) & status::Bsy) != 0) return false;

  PortWriteByte(Port(basePort, reg::DeviceHead), select);
  PortWriteByte(Port(basePort, reg::Command), command::IdentifyDevice);

  // Status must read 58h, the obsolete IDX and CORR aside: a drive that
  // pulses its index mark between the poll and the fresh read is still
  // there. A drive that refuses the command fails here, after the full limit.
  start = TickCount();
  while (!IdentifyDataWaiting(PortReadByte(statusPort)) && !TicksRunOut(start, IdentifyLimitTicks)) {}
  if (!IdentifyDataWaiting(PortReadByte(statusPort))) return false;

  ReadSector(basePort, sector);
  return true;
}

}  // namespace

bool PortIdentify(uint16_t basePort, uint8_t unit, uint8_t (&sector)[AtaSectorBytes]) {
  if (PortSpaceLockedDown() || !PortBlockStillFree(basePort)) return false;
  return IdentifyOnFreeBlock(basePort, unit, sector);
}

AtaCommandEnd PortWayCommand(const AtaTaskFile& command, AtaDataPhase phase, uint8_t* sector, uint32_t limitTicks) {
  AtaCommandEnd end;
  const uint16_t base = DriveRecord.BasePort;
  if (command.Command == command::IdentifyDevice && PortSpaceLockedDown()) return end;
  if (!PortBlockStillFree(base)) {
    end.Refused = true;
    return end;
  }
  if (command.Command == command::IdentifyDevice) {
    if (!IdentifyOnFreeBlock(base, DriveRecord.Unit, sector)) return end;
    end.Completed = true;
    end.Status = status::IdentifyReady;
    end.SectorCame = true;
    return end;
  }
  // Readiness is read from whichever device of the channel was selected
  // last; the device is selected only with the other registers below.
  if (AtaWaitReady()) {
    for (uint16_t offset : WrittenInOrder) {
      if ((command.Written & (1u << offset)) != 0) PortWriteByte(Port(base, offset), RegisterValue(command, offset));
    }
    PortWriteByte(Port(base, reg::Command), command.Command);
    end.Completed = AtaWaitCompleteWithin(limitTicks);
  }
  end.Status = LastStatus;
  end.Error = LastError;
  if (end.Completed && SectorOffered(phase, LastStatus)) {
    ReadSector(base, sector);
    end.SectorCame = true;
  }
  return end;
}
