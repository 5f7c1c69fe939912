#include "ata/replay.h"

#include <cstring>

#include "ata/drive_record.h"
#include "ata/replay_mode.h"
#include "platform/files.h"
#include "platform/runtime_error.h"

uint16_t ReplayRecordCount = 0;

namespace {

// The file operations after the opening are checked: a failure is fatal.
void Check(uint16_t code, const char* operation) {
  if (code != 0) RuntimeError(code, operation, ReplayFileName);
}

}  // namespace

bool ReplayLoad(uint16_t selector) {
  ReplayRecordCount = 0;

  FileHandle file;
  if (FileOpenReadWrite(ReplayFileName, file) != 0) return false;  // the open error is consumed here

  uint32_t sizeBytes = 0;
  Check(FileSize(file, sizeBytes), "FileSize");

  uint32_t records = sizeBytes / DriveRecordBytes;
  if (sizeBytes % DriveRecordBytes != 0 || records > ReplayMaxRecords) {
    Check(FileClose(file), "FileClose");
    return false;
  }
  ReplayRecordCount = static_cast<uint16_t>(records);

  // The last record is found counting back from the end; every other one at
  // selector * 1651, which may lie at or beyond the end.
  uint32_t offset;
  if (ReplayRecordCount > 0 && uint32_t{selector} + 1 == ReplayRecordCount) {
    offset = sizeBytes - DriveRecordBytes;
  } else {
    offset = uint32_t{selector} * DriveRecordBytes;
  }
  Check(FileSeek(file, offset), "FileSeek");

  uint16_t got = 0;
  Check(FileRead(file, &DriveRecord, DriveRecordBytes, got), "FileRead");
  Check(FileClose(file), "FileClose");

  if (got == DriveRecordBytes) return true;
  std::memset(&DriveRecord, 0, DriveRecordBytes);
  return false;
}
