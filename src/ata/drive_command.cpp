#include "ata/drive_command.h"

#include "ata/bridges/jmicron_ports.h"
#include "ata/drive_record.h"
#include "ata/drive_table.h"
#include "ata/kernel_disk_ways.h"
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
  if (way.DiskNumber == 0) return way;
  const KernelDiskWay& chosen = WayOfKernelDisk(way.DiskNumber);
  way.Protocol = chosen.Protocol;
  way.Bridge = chosen.Bridge;
  return way;
}

// A JMicron bridge whose port the database leaves open: its register
// 720Fh read once, before the first command. A drive on port 0 is taken,
// else one on port 1; with both, port 0's, and the other named; with
// neither, no drive, and nothing more is sent.
void ReadJMicronPort(int diskNumber, KernelDiskWay& way) {
  way.ReadJMicronPort = false;
  uint8_t cdb[PassThroughCdbBytes];
  const int length = BuildJMicronRegisterRead(JMicronPortRegister, cdb);
  uint8_t value = 0;
  const bool read = KernelDiskReadBytes(diskNumber, cdb, length, &value, JMicronRegisterBytes, UsbIdentifyLimitTicks);
  const JMicronPorts ports = JMicronPortsFrom(value);
  if (!read || (!ports.Port0 && !ports.Port1)) {
    way.SendNothing = true;
    way.Silence = read ? KernelDiskSilence::NoJMicronDrive : KernelDiskSilence::Unanswered;
    return;
  }
  way.Bridge.JMicronPort = ports.Port0 ? 0 : 1;
  way.SecondJMicronDrive = ports.Port0 && ports.Port1;
}

// Why a kernel disk's IDENTIFY brought no drive.
KernelDiskSilence SilenceOf(const AtaCommandEnd& end) {
  if (end.TimedOut) return KernelDiskSilence::TimedOut;
  if (end.NotTaken) return KernelDiskSilence::NoPassThrough;
  return KernelDiskSilence::Unanswered;
}

// One command to the current kernel disk by its way, settling the way the
// first IDENTIFY finds: under the unknown rule, SAT-12 where SAT-16 went
// unanswered.
AtaCommandEnd KernelDiskCommandOfWay(const AtaTaskFile& command, AtaDataPhase phase, uint8_t* sector,
                                     uint32_t limitTicks) {
  KernelDiskWay& way = WayOfKernelDisk(CurrentKernelWay.DiskNumber);
  if (way.ReadJMicronPort) {
    ReadJMicronPort(CurrentKernelWay.DiskNumber, way);
    CurrentKernelWay.Bridge = way.Bridge;
  }
  if (way.SendNothing) return {};
  AtaCommandEnd end = KernelWayCommand(CurrentKernelWay, command, phase, sector, limitTicks);
  const bool identify = command.Command == command::IdentifyDevice;
  if (identify && way.ThenTwelve && !end.Completed && !end.Refused) {
    KernelWay twelve = CurrentKernelWay;
    twelve.Protocol = &SatPassThrough12;
    const AtaCommandEnd second = KernelWayCommand(twelve, command, phase, sector, limitTicks);
    if (second.Completed) {
      way.Protocol = twelve.Protocol;
      CurrentKernelWay = twelve;
      end = second;
    } else if (!second.NotTaken) {
      end = second;
    }
  }
  if (identify) {
    if (end.Completed) way.ThenTwelve = false;
    way.Silence = end.Completed && end.SectorCame ? KernelDiskSilence::None : SilenceOf(end);
  }
  return end;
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
                                ? KernelDiskCommandOfWay(command, phase, sector, limitTicks)
                                : PortWayCommand(command, phase, sector, limitTicks);
  if (end.Refused) CurrentRefused = true;
  return end;
}
