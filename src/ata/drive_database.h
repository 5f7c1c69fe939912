#pragma once
// smartmontools' drive database (drivedb.h) read as smartctl reads it: a
// list of entries `{ "FAMILY", "MODEL", "FIRMWARE", "WARNING", "PRESETS" }`
// separated by commas, each field one C string literal or several written
// side by side, with // and /* */ comments between the tokens. A USB entry's
// family starts with "USB:"; its model is a regular expression over the USB
// vendor:product ("0x152d:0x2338"), its firmware one over the revision
// (bcdDevice, "0x0100"), and its presets one "-d TYPE" option, or none for
// a bridge that passes no ATA command.
#include <string>
#include <string_view>
#include <vector>

struct DriveDatabaseEntry {
  std::string Family;
  std::string Model;
  std::string Firmware;
  std::string Warning;
  std::string Presets;
  int Line = 0;  // where the entry's { stands, from 1
};

// A family that starts with "USB:", exactly so (smartctl's test).
bool IsUsbEntry(const DriveDatabaseEntry& entry);

struct DriveDatabaseParse {
  std::vector<DriveDatabaseEntry> Entries;
  // Empty when the whole text was read; else what is wrong, for a message
  // after the file's name and ErrorLine ("a '}' was expected after the
  // entry's fifth string"), and Entries holds none.
  std::string Error;
  int ErrorLine = 0;
};

// Reads text as smartctl does: whitespace is spaces, tabs and line feeds
// (a carriage return is an error, as there); a string knows the escapes \\,
// \", \n and a backslash before a line feed (the line goes on), no other; a
// comment left open runs to the end.
DriveDatabaseParse ParseDriveDatabase(std::string_view text);
