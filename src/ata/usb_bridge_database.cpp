/*
 * Merges parsed drive database texts into one bridge table in the order they were read; the first
 * failure ends the work with an empty table and problem filled.
 */
#include "ata/usb_bridge_database.h"

#include "ata/drive_database.h"
#include "platform/outside_text.h"

UsbBridgeTable UsbBridgeTableFrom(const DriveDatabaseTexts& texts, std::string& problem) {
  problem.clear();
  if (!texts.Problem.empty()) {
    problem = texts.Problem;
    return {};
  }
  UsbBridgeTable table;
  for (const DriveDatabaseText& file : texts.Files) {
    const DriveDatabaseParse parse = ParseDriveDatabase(file.Text);
    std::string error;
    if (!parse.Error.empty()) {
      // Only a parse error carries a line number; AddFile's error text goes into the message as it
      // is.
      error = "line " + std::to_string(parse.ErrorLine) + ": " + parse.Error;
    } else if (table.AddFile(parse.Entries, error)) {
      continue;
    }
    problem = "the drive database " + QuotedText(file.Path) + ", " + error;
    return {};
  }
  return table;
}

UsbBridgeTable LoadUsbBridgeTable(const std::string& namedFile, std::string& problem) {
  return UsbBridgeTableFrom(ReadDriveDatabaseFiles(namedFile), problem);
}
