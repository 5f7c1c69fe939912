#pragma once
// The lines that carry a run's result beyond its document: for each drive,
// the screen's summary line for people and the message of key=value fields
// for the kernel log and a syslog collector; and the kernel disks the run
// listed, for the boot image's scripts that must leave those disks alone.
// One pure function makes every form from what a run's document holds, so
// the scripts only route lines.
#include <optional>
#include <string>
#include <vector>

enum class ReportLineForm {
  Summary,  // "01F0h/0 MODEL (SERIAL): switched (was disabled, now enabled)"
  // "mac=... msg=1/3 drive=01F0h/0 model="MODEL" ... outcome=switched" per
  // drive, then the run's closing message, "mac=... msg=3/3 run=end
  // listed=2 worked=2 exit=0": numbered n of N, so that a collector sees a
  // message lost on the way, and sent even when no drive was listed.
  Message,
  KernelDisks,  // "sda": each drive reached through the kernel
};

// One drive as the document tells of it; a text left empty was not learnt.
struct DriveFacts {
  std::string Address;        // device.name: "01F0h/0", "/dev/sda"
  std::string Model, Serial;  // as the screen shows them, in UTF-8
  std::string Outcome;        // the outcome word
  // auto_offline: the capability, and the state (--status) or the states
  // before and after the switch (--offline).
  std::optional<bool> Supported, Enabled, EnabledBefore, EnabledAfter;
};

// What a run's lines tell of it.
struct RunFacts {
  std::vector<DriveFacts> Drives;
  // not_reached: the USB disks left out and the controllers neither way
  // reaches, in the dialogue's words.
  std::vector<std::string> NotReached;
  // kestrow's exit code, where the caller knows it.
  std::optional<int> ExitCode;
};

// The PC's own names, which lead every message so that a collector files
// each PC's messages together; an empty one is left out. The MAC and IP
// addresses stand as they are, the firmware's DMI strings in quotes.
struct PcFields {
  std::string Mac, Ip, DmiSerial, DmiUuid;
};

// The lines of the form, without line ends: one per drive, in the
// document's order (for KernelDisks, one per kernel drive; for Message the
// closing message after them). A text from
// outside (a drive's model and serial, a DMI string) stands in double
// quotes with JSON's escapes, so that no drive or firmware can break a
// line or forge a field.
std::vector<std::string> ReportLines(ReportLineForm form, const PcFields& pc, const RunFacts& run);
