#include "ata/drive_command.h"

#include "ata/drive_record.h"
#include "ata/drive_table.h"
#include "ata/kernel_way.h"
#include "ata/port_way.h"
#include "ata/replay_mode.h"
#include "platform/ports.h"

namespace {

// The way to the current drive: through the ports of its BasePort and Unit
// when its disk number is 0, else through that kernel disk.
KernelWay CurrentKernelWay;
// Whether the system refused a command to the current drive since the
// record was pointed at it.
bool CurrentRefused;

void PointRecordAt(const DriveSlot& slot) {
  DriveRecord.BasePort = slot.BasePort;
  DriveRecord.Unit = slot.Unit;
  CurrentKernelWay = KernelWay{};
  CurrentKernelWay.DiskNumber = slot.KernelDiskNumber;
  CurrentRefused = false;
}

}  // namespace

void PointRecordAtSlot(int slot) { PointRecordAt(DriveTable[slot]); }

void PointRecordAtKernelDisk(int diskNumber) {
  PointRecordAt(DriveSlot{0, 0, 0, 0, static_cast<uint16_t>(diskNumber)});
}

void PointRecordAtPorts() {
  CurrentKernelWay = KernelWay{};
  CurrentRefused = false;
}

bool CurrentDriveRefused() { return CurrentRefused; }

bool CurrentDriveLeftToDriver() {
  return CurrentKernelWay.DiskNumber == 0 && !ReplayMode && PortBlockHeldByDriver(DriveRecord.BasePort);
}

AtaCommandEnd AtaSendCommand(const AtaTaskFile& command, AtaDataPhase phase, uint8_t* sector, uint32_t limitTicks) {
  const AtaCommandEnd end = CurrentKernelWay.DiskNumber != 0
                                ? KernelWayCommand(CurrentKernelWay, command, phase, sector, limitTicks)
                                : PortWayCommand(command, phase, sector, limitTicks);
  if (end.Refused) CurrentRefused = true;
  return end;
}
