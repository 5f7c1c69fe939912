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

// The way to a slot's drive: the ports (disk number 0), or its kernel disk
// with the protocol chosen for it.
KernelWay WayOf(const DriveSlot& slot) {
  KernelWay way;
  way.DiskNumber = slot.KernelDiskNumber;
  return way;
}

void PointRecordAt(const DriveSlot& slot) {
  DriveRecord.BasePort = slot.BasePort;
  DriveRecord.Unit = slot.Unit;
  CurrentKernelWay = WayOf(slot);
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

DriveWayDescription DescribeSlotWay(int slot) {
  const KernelWay way = WayOf(DriveTable[slot]);
  DriveWayDescription description;
  description.DeviceType = "ata";
  if (way.DiskNumber == 0) return description;
  description.DeviceType = way.Protocol->DeviceType;
  uint8_t cdb[PassThroughCdbBytes];
  description.CdbBytes = way.Protocol->BuildCdb(AtaTaskFile{}, AtaDataPhase::None, way.Bridge, cdb);
  if (way.Protocol == &JMicronPassThrough) description.BridgePort = way.Bridge.JMicronPort;
  return description;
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
