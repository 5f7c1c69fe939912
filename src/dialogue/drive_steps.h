#pragma once
// The commands the run sends to a drive, step by step, with the verdict of
// each step (its line is in verdict_lines.h): the probe of a slot, the
// checks on the chosen drive, and the switch with its verification. The
// dialogue and the command-line mode both go through these, so that a drive
// receives the same commands and gets the same verdict either way.
#include <cstdint>

#include "ata/drive_record.h"
#include "console/short_string.h"

// The texts of IDENTIFY data as the screen shows them: the model (40
// characters), the serial number (20) and the firmware revision (8), blanks
// trimmed and bytes below 20h shown as blanks: text to be written with
// WritePlainText, never as markup.
ShortString IdentifyModelText(const IdentifyBlock& identify);
ShortString IdentifySerialText(const IdentifyBlock& identify);
ShortString IdentifyFirmwareText(const IdentifyBlock& identify);

// The probe of one slot: the record pointed at it, then IDENTIFY DEVICE
// into the record's Identify. True when a drive answered.
bool ProbeSlot(int slot);

// One position the probe of the whole table tried: a port slot, or a kernel
// disk (KernelDiskNumber), which gets the next slot of the list once it has
// answered. Slot 0: no slot (a kernel disk silent, refused, or answering
// when the list was full).
struct ProbedPosition {
  int Slot = 0;
  int KernelDiskNumber = 0;
  bool Answered = false;
  bool Refused = false;  // the system refused the program the drive
  // A drive answered, and the list shows it under Slot.
  bool Listed() const { return Answered && Slot != 0; }
};

// Hears each position of the probe as it is tried; the dialogue turns its
// spinner and writes its lines from here.
class ProbeSteps {
 public:
  virtual void Probed(const ProbedPosition& /*position*/) {}

 protected:
  ~ProbeSteps() = default;
};

// The probe of every position of the table ScanDrives built, in the list's
// order: IDENTIFY DEVICE to each port slot, then to each kernel disk. PresentFlags
// takes the slots that answered. Returns how many kernel disks answered but
// found the list full.
int ProbeEverySlot(ProbeSteps& steps);

// What the SMART data in the DriveRecord show: byte 367 bit 1, the drive can
// switch automatic off-line data collection; byte 362 bit 7, it is on.
bool AutoOfflineSupported();
bool AutoOfflineEnabled();

// The checks on the chosen drive, in the order the drive receives them:
// IDENTIFY DEVICE again, the SMART data (SmartReadAll sends SMART ENABLE
// OPERATIONS first), then the capability bit.
enum class DriveCheck { Ready, NoAnswer, NoSmartData, NotSupported };
DriveCheck CheckChosenDrive(int slot);

// Hears each step of the switch as the drive takes it; the dialogue writes
// its lines from here, between the commands.
class SwitchSteps {
 public:
  virtual void SmartEnabled() {}
  virtual void SwitchSending(bool /*turnOn*/) {}
  virtual void SwitchSent(bool /*completed*/) {}
  virtual void Verifying() {}
  virtual void Identified() {}

 protected:
  ~SwitchSteps() = default;
};

// The switch on the current drive: SMART ENABLE OPERATIONS, then ENABLE or
// DISABLE AUTOMATIC OFF-LINE, then IDENTIFY DEVICE and the SMART data afresh.
// The verdict rests on the status bit read back, whatever the switch
// command answered.
enum class SwitchVerdict { SmartEnableFailed, NoAnswer, NoSmartData, Switched, NotSwitched };
struct SwitchResult {
  SwitchVerdict Verdict;
  bool CommandCompleted;  // ENABLE/DISABLE AUTOMATIC OFF-LINE completed
};
SwitchResult SwitchAutoOffline(bool turnOn, SwitchSteps& steps);
