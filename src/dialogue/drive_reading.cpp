/*
 * Reads the identification and then the SMART data of the drive DriveRecord points at, ending the
 * run with a message when either read fails.
 */
#include "ata/drive_record.h"
#include "ata/identify.h"
#include "ata/smart.h"
#include "console/markup.h"
#include "dialogue/dialogue.h"

void ReadChosenDrive(AfterIdentify after) {
  if (!AtaIdentify(DriveRecord.BasePort, DriveRecord.Unit, DriveRecord.Identify)) {
    WriteMarkupLine("\\12\\Internal error... :(");
    EndRun();
  }
  // Written between the two reads, so it shows even when the SMART read then fails.
  if (after == AfterIdentify::OkLine) WriteMarkupLine("\\15\\Ok");
  if (!SmartReadAll()) {
    WriteMarkupLine("\\12\\Can`t get S.M.A.R.T. information... :(");
    EndRun();
  }
}

bool AutoOfflineEnabled() {
  return (DriveRecord.SmartData.Bytes[SmartOfflineStatusOffset] & SmartOfflineAutoEnabled) == SmartOfflineAutoEnabled;
}
