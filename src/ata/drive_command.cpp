#include "ata/drive_command.h"

#include "ata/drive_record.h"
#include "ata/drive_table.h"
#include "ata/kernel_way.h"
#include "ata/port_way.h"
#include "ata/replay_mode.h"
#include "platform/ports.h"

namespace {

// The way to the current drive: 0 through the ports of its BasePort and
// Unit, n through kernel disk n of KernelDiskTable with its protocol.
int CurrentKernelDiskNumber;
const PassThroughProtocol* CurrentProtocol = &SatPassThrough16;
// Whether the system refused a command to the current drive since the
// record was pointed at it.
bool CurrentRefused;

void PointRecordAt(const DriveSlot& slot) {
  DriveRecord.BasePort = slot.BasePort;
  DriveRecord.Unit = slot.Unit;
  CurrentKernelDiskNumber = slot.KernelDiskNumber;
  CurrentProtocol = &SatPassThrough16;
  CurrentRefused = false;
}

}  // namespace

void PointRecordAtSlot(int slot) { PointRecordAt(DriveTable[slot]); }

void PointRecordAtKernelDisk(int diskNumber) {
  PointRecordAt(DriveSlot{0, 0, 0, 0, static_cast<uint16_t>(diskNumber)});
}

void PointRecordAtPorts() {
  CurrentKernelDiskNumber = 0;
  CurrentProtocol = &SatPassThrough16;
  CurrentRefused = false;
}

bool CurrentDriveRefused() { return CurrentRefused; }

bool CurrentDriveLeftToDriver() {
  return CurrentKernelDiskNumber == 0 && !ReplayMode && PortBlockHeldByDriver(DriveRecord.BasePort);
}

AtaCommandEnd AtaSendCommand(const AtaTaskFile& command, AtaDataPhase phase, uint8_t* sector, uint32_t limitTicks) {
  const AtaCommandEnd end =
      CurrentKernelDiskNumber != 0
          ? KernelWayCommand(CurrentKernelDiskNumber, *CurrentProtocol, command, phase, sector, limitTicks)
          : PortWayCommand(command, phase, sector, limitTicks);
  if (end.Refused) CurrentRefused = true;
  return end;
}
