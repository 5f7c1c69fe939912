#pragma once
// One line of a collector's file read into the message Kestrow's boot
// image sent: the syslog line's time and host, then the message's
// key=value fields. rsyslog writes the line in either of its file formats:
//   Dec 25 13:30:43 HOST kestrow: FIELDS                    (RSYSLOG_TraditionalFileFormat)
//   2026-12-25T13:30:43.123456+00:00 HOST kestrow: FIELDS   (RSYSLOG_FileFormat)
// A drive's FIELDS:
//   mac=... ip=... dmi_serial="..." dmi_uuid="..." msg=1/3 drive=01F0h/0 model="..." serial="..."
//   before=enabled after=enabled outcome=switched   (state=enabled in a survey)
// The closing message of a PC's run, always its last:
//   mac=... ip=... dmi_serial="..." dmi_uuid="..." msg=3/3 run=end listed=2 worked=2 exit=160 unreached="..."
// Quoted values carry JSON's string escapes; unquoted ones are printable
// ASCII without blanks or quotes. A field the run could not learn is left
// out; a field this reader does not know is passed over.
#include <optional>
#include <string>
#include <string_view>

// The PC the message names; each empty when the message leaves it out.
struct PcFields {
  std::string Mac, Ip, DmiSerial, DmiUuid;
};

// What a drive's message says of it; each empty when left out, but the
// address and the outcome, which every drive's message carries.
struct DriveFields {
  std::string Address, Model, Serial;
  std::string Before, After, State;  // "enabled" or "disabled"
  std::string Outcome;               // the command-line mode's outcome word
};

// What the closing message says of the run.
struct ClosingFields {
  int Listed = 0, Worked = 0;  // drives the run listed, and worked on
  int ExitCode = 0;            // kestrow's exit code
  std::string Unreached;       // the controllers it could not reach, "; "-separated; empty when none
};

struct RoomMessage {
  std::string Time;  // as the file has it
  std::string Host;  // the sender, as the collector names it
  PcFields Pc;
  int Number = 0, Total = 0;             // msg=Number/Total; the closing message is Total/Total
  DriveFields Drive;                     // a drive's message
  std::optional<ClosingFields> Closing;  // the closing message
};

// The line read, or why it is not one of Kestrow's messages.
struct ParsedLine {
  std::optional<RoomMessage> Message;
  std::string Error;  // when there is no message: what is wrong, in a few words
};

// Reads one line (without its line end) of a collector's file.
ParsedLine ParseRoomLine(std::string_view line);
