#include "ata/task_file_waits.h"

#include "ata/ata_command.h"
#include "ata/ata_constants.h"
#include "ata/drive_record.h"
#include "platform/ports.h"
#include "platform/ticks.h"

bool TicksRunOut(uint32_t startTick, uint32_t limitTicks) {
  // The BIOS count at 0040:006Ch restarts at 0 at midnight, which would turn
  // the difference negative and hold a wait for a day. The platform's count
  // is monotonic instead and only wraps at 2^32, which the two's-complement
  // difference read as signed carries: no midnight case is needed here.
  const auto elapsed = static_cast<int32_t>(TickCount() - startTick);
  return elapsed > static_cast<int32_t>(limitTicks);
}

uint8_t AtaReadStatus() {
  LastStatus = PortReadByte(static_cast<uint16_t>(DriveRecord.BasePort + reg::Status));
  return LastStatus;
}

uint8_t AtaReadError() {
  LastError = PortReadByte(static_cast<uint16_t>(DriveRecord.BasePort + reg::Error));
  return LastError;
}

bool AtaWaitReady() {
  uint32_t start = TickCount();
  while ((AtaReadStatus() & status::Bsy) != 0) {
    if (TicksRunOut(start, WaitReadyLimitTicks)) {
      AtaReadError();
      return false;
    }
  }
  // The DRDY phase runs on a clock of its own and no longer looks at BSY.
  start = TickCount();
  while ((AtaReadStatus() & status::Drdy) == 0) {
    if (TicksRunOut(start, WaitReadyLimitTicks)) {
      AtaReadError();
      return false;
    }
  }
  LastError = 0;
  return true;
}

bool AtaWaitComplete(uint8_t factor) { return AtaWaitCompleteWithin(TimeoutBaseTicks * factor); }

bool AtaWaitCompleteWithin(uint32_t limitTicks) {
  const uint32_t start = TickCount();
  for (;;) {
    // BSY clear is completion, whatever ERR says in the same value.
    if ((AtaReadStatus() & status::Bsy) == 0) {
      LastError = 0;
      return true;
    }
    if (TicksRunOut(start, limitTicks)) {
      AtaReadError();
      return false;
    }
    // A second read: ERR here ends the wait at once, BSY is not looked at.
    if ((AtaReadStatus() & status::Err) != 0) {
      AtaReadError();
      return false;
    }
  }
}

bool AtaStatusShows(uint8_t required) { return StatusShows(LastStatus, required); }
