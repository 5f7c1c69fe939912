#pragma once
// The USB bridge table built from smartmontools' drive database files.
#include <string>

#include "ata/usb_bridge_choice.h"
#include "platform/drive_database_files.h"

// Each file's text parsed and its USB entries added in smartctl's order.
// A file that could not be read, or that smartctl would refuse, spoils the
// whole database, as smartctl then refuses to run: the table then holds no
// file, so that every USB disk gets the unknown rule, and problem says
// which file and why ("the drive database \"/etc/smart_drivedb.h\", line
// 3: ..."). problem is empty when every file served.
UsbBridgeTable UsbBridgeTableFrom(const DriveDatabaseTexts& texts, std::string& problem);

// The files read (ReadDriveDatabaseFiles) and the table built from them.
UsbBridgeTable LoadUsbBridgeTable(const std::string& namedFile, std::string& problem);
