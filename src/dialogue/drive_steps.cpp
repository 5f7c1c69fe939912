/*
 * Sends the commands for probing, checking and switching a drive, and hands back results for the
 * callers to put into words. The steps share DriveRecord: a slot or kernel disk is selected first,
 * IDENTIFY and SMART reads then fill the record, and the bit tests look at what was read last.
 * SwitchAutoOffline selects nothing itself, so the drive must already be the current one.
 */
#include "dialogue/drive_steps.h"

#include "ata/drive_command.h"
#include "ata/drive_record.h"
#include "ata/drive_table.h"
#include "ata/identify.h"
#include "ata/smart.h"
#include "console/text.h"
#include "dialogue/dialogue.h"

namespace {

bool IdentifyRecordDrive() { return AtaIdentifyCurrent(DriveRecord.Identify); }

// A text field of the IDENTIFY data, blanks trimmed, then each byte below
// 20h made a blank: a drive's CR, LF or backspace must not move the cursor.
ShortString IdentifyText(const IdentifyBlock& identify, int offset, int length) {
  // Trimming comes first, so a control byte at either end becomes a blank that stays.
  ShortString text =
      TrimBlanks(ShortString(reinterpret_cast<const char*>(identify.Bytes + offset), static_cast<size_t>(length)));
  for (int i = 0; i < text.Length; ++i) {
    if (text.Chars[i] < ' ') text.Chars[i] = ' ';
  }
  return text;
}

}  // namespace

ShortString IdentifyModelText(const IdentifyBlock& identify) {
  return IdentifyText(identify, IdentifyModelOffset, IdentifyModelLength);
}
ShortString IdentifySerialText(const IdentifyBlock& identify) {
  return IdentifyText(identify, IdentifySerialOffset, IdentifySerialLength);
}
ShortString IdentifyFirmwareText(const IdentifyBlock& identify) {
  // The firmware position is given in 16-bit words; doubling it makes a byte offset.
  return IdentifyText(identify, 2 * identify::FirmwareWord, identify::FirmwareLength);
}

bool ProbeSlot(int slot) {
  PointRecordAtSlot(slot);
  // A block a kernel driver holds is left alone: its drives come through
  // the kernel's disks, after the port slots.
  if (CurrentDriveLeftToDriver()) return false;
  return IdentifyRecordDrive();
}

int ProbeEverySlot(ProbeSteps& steps) {
  for (int slot = 1; slot <= DriveCount; ++slot) {
    // Braced initialisers run left to right, so the refusal is asked for only after the probe of
    // this slot.
    ProbedPosition position{slot, 0, ProbeSlot(slot), CurrentDriveRefused()};
    PresentFlags[slot] = position.Answered ? 1 : 0;
    steps.Probed(position);
  }
  int leftOut = 0;
  for (int disk = 1; disk <= KernelDiskCount; ++disk) {
    PointRecordAtKernelDisk(disk);
    ProbedPosition position{0, disk, AtaIdentifyCurrent(DriveRecord.Identify), CurrentDriveRefused()};
    if (position.Answered) {
      position.Slot = AddKernelSlot(disk);
      if (position.Slot != 0) {
        PresentFlags[position.Slot] = 1;
      } else {
        ++leftOut;
      }
    }
    // Called before the next disk is selected, because a listener may read this drive's data from
    // DriveRecord.
    steps.Probed(position);
  }
  return leftOut;
}

bool AutoOfflineSupported() {
  return (DriveRecord.SmartData.Bytes[SmartOfflineCapabilityOffset] & SmartOfflineAutoSupported) != 0;
}

bool AutoOfflineEnabled() {
  return (DriveRecord.SmartData.Bytes[SmartOfflineStatusOffset] & SmartOfflineAutoEnabled) == SmartOfflineAutoEnabled;
}

DriveCheck CheckChosenDrive(int slot) {
  // After the probe the record points at the last slot probed.
  PointRecordAtSlot(slot);
  if (!IdentifyRecordDrive()) return DriveCheck::NoAnswer;
  if (!SmartReadAll()) return DriveCheck::NoSmartData;
  // Tests the SMART data just read, so it must follow SmartReadAll.
  if (!AutoOfflineSupported()) return DriveCheck::NotSupported;
  return DriveCheck::Ready;
}

SwitchResult SwitchAutoOffline(bool turnOn, SwitchSteps& steps) {
  if (!SmartSetEnabled(true)) return {SwitchVerdict::SmartEnableFailed, false};
  steps.SmartEnabled();
  steps.SwitchSending(turnOn);
  const bool completed = SmartSetAutoOffline(turnOn);
  steps.SwitchSent(completed);

  steps.Verifying();
  if (!IdentifyRecordDrive()) return {SwitchVerdict::NoAnswer, completed};
  steps.Identified();
  if (!SmartReadAll()) return {SwitchVerdict::NoSmartData, completed};
  // With turnOn false, a clear status bit gives Switched even when the command reported failure;
  // completed carries that failure separately.
  return {AutoOfflineEnabled() == turnOn ? SwitchVerdict::Switched : SwitchVerdict::NotSwitched, completed};
}
