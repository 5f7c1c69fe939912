#pragma once
// smartmontools' drive database files, read in smartctl's order: the local
// additions in /etc/smart_drivedb.h first, then the file that
// update-smart-drivedb keeps in /var/lib/smartmontools/drivedb/ when it is
// there, else the copy of smartctl's built-in table that Debian's package
// installs in /usr/share/smartmontools/; or one file the user names, alone.
// Only the bytes: what they say is the ATA layer's business.
#include <cstddef>
#include <string>
#include <vector>

constexpr const char* DriveDatabaseLocalPath = "/etc/smart_drivedb.h";
constexpr const char* DriveDatabaseUpdatedPath = "/var/lib/smartmontools/drivedb/drivedb.h";
constexpr const char* DriveDatabasePackagePath = "/usr/share/smartmontools/drivedb.h";

// A database is some hundred kilobytes; a file of more is no database.
constexpr size_t DriveDatabaseMaxBytes = size_t{16} << 20;

struct DriveDatabaseText {
  std::string Path;  // as the message names it: the usual place, or the name given
  std::string Text;
};

struct DriveDatabaseTexts {
  std::vector<DriveDatabaseText> Files;  // in smartctl's order
  // Empty when every file there was read; else why the first that could not
  // be was not, its name quoted, and Files holds those before it.
  std::string Problem;
};

// The files at the usual places, those that exist, under root ("" on the
// live system, a folder in tests); or namedFile alone when it is not empty,
// which must exist.
DriveDatabaseTexts ReadDriveDatabaseFiles(const std::string& namedFile, const std::string& root = {});
