#pragma once
// The command-line mode's work: the probe it needs, then the dialogue's
// commands for each drive asked for, with the dialogue's verdicts. Nothing
// is written here; the report says what was found and done.
#include <cstdint>
#include <string>
#include <vector>

#include "ata/drive_command.h"
#include "ata/drive_record.h"
#include "command_line_mode/outcome.h"
#include "command_line_mode/painted_text.h"
#include "command_line_mode/request.h"
#include "dialogue/drive_label.h"

struct DriveReport {
  int Number = 0;           // the drive list's number; 0 when the drive has no slot
  DriveAddress Address;     // the slot's, or the one given for a drive not found
  DriveWayDescription Way;  // how the drive was reached, when it has a slot
  bool Identified = false;
  IdentifyBlock Identify{};      // as the drive answered before any SMART command
  bool SmartAvailable = false;   // its word 82 bit 0
  bool SmartWasEnabled = false;  // its word 85 bit 0
  bool SmartRead = false;
  SmartDataBlock SmartData{};    // the last SMART data read
  bool Supported = false;        // byte 367 bit 1: the drive can switch
  bool EnabledBefore = false;    // byte 362 bit 7 of the first read
  bool SwitchSent = false;       // --offline: ENABLE/DISABLE AUTOMATIC OFF-LINE was sent
  bool SwitchCompleted = false;  // and completed, the drive ready and error-free
  bool Verified = false;         // --offline: the data read back after the switch
  bool EnabledAfter = false;
  Outcome Result = Outcome::NotFound;
  PaintedLine Message;  // the dialogue's line for the outcome, without the screen's blanks
};

struct CommandLineReport {
  bool MultitaskerPresent = false;  // nothing was probed
  bool NoDriveFound = false;        // `all` found no drive to work on
  int LeftOut = 0;                  // --list, `all`: drives that answered when the list was full
  bool LeftOutUndone = false;       // `all`: and so were not worked on
  // --list, `all`: the USB disks left out and the controllers neither way
  // reaches, as the dialogue names them after its list.
  std::vector<std::string> UsbDiskNotes;
  std::vector<std::string> UnreachedControllers;
  std::vector<DriveReport> Drives;
};

CommandLineReport RunCommandLineRequest(const CommandLineRequest& request);

// The most severe exit code of the drives' outcomes (SeverityRank); 163 at
// least when `all` found no drive or left drives out, 0 when there was
// nothing to do.
int CommandLineExitCode(const CommandLineReport& report);
