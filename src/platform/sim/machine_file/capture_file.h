#pragma once
// A capture file (kestrow-capture's output, a replay file): 1651-byte drive
// records, one after the other, nothing else.
#include <string>
#include <vector>

#include "ata/drive_record.h"

// Reads every record of the file at path. False with error saying what went
// wrong (the file cannot be opened or read, or it is not a whole number of
// records); the path is the caller's to name.
bool ReadCaptureFile(const std::string& path, std::vector<DriveRecordLayout>& records, std::string& error);

// "1 record" or "497 records".
std::string CaptureRecordsText(size_t count);
