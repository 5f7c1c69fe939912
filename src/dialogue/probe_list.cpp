#include "ata/drive_record.h"
#include "ata/drive_table.h"
#include "ata/replay_mode.h"
#include "console/console.h"
#include "console/markup.h"
#include "console/text.h"
#include "console/text_runs.h"
#include "dialogue/dialogue.h"
#include "dialogue/drive_label.h"
#include "dialogue/drive_steps.h"
#include "dialogue/usb_disk_notes.h"
#include "platform/ports.h"

namespace {

// Under a locked-down kernel the port way is closed for every slot: why the
// list holds kernel drives alone.
constexpr const char* LockedDownLine =
    "\\14\\the kernel is locked down (Secure Boot): drives on IDE ports are reached through the kernel's drivers";

// The spinner cycle: a silent slot moves one step on and shows the new
// character. The probe starts on the backslash, so the first silent slot
// shows "|".
constexpr uint8_t SpinnerCycle[4] = {'\\', '|', '/', '-'};
int SpinnerPhase;

void AdvanceAndShowSpinner() {
  SpinnerPhase = (SpinnerPhase + 1) % 4;
  // The backslash goes to the markup writer as an empty colour code, which
  // it writes as one backslash; the backspace then puts the cursor back on
  // the character so that the next output overwrites it.
  ShortString glyph =
      SpinnerCycle[SpinnerPhase] == '\\' ? ShortString("\\\\") : ShortString::Of(SpinnerCycle[SpinnerPhase]);
  WriteMarkup("\\12\\" + glyph + "\x08");
}

// Where the drive that has just answered at `slot` is: the slot's kernel
// disk, or the base port and unit in the drive record (in replay, those its
// record was captured at).
DriveAddress AnsweredAddress(int slot) {
  if (DriveTable[slot].KernelDiskNumber != 0) return SlotAddress(slot);
  return PortAddress(DriveRecord.BasePort, DriveRecord.Unit);
}

void WriteDriveLine(int slot) {
  ConsoleRuns screen;
  AddDriveLabel(slot, AnsweredAddress(slot), &DriveRecord.Identify, TextAttr, screen);
  ConsoleWriteLineEnd();
}

// The list's lines as the probe goes: a drive's line, or a turn of the
// spinner for a position that stayed silent.
class ListingSteps final : public ProbeSteps {
 public:
  void Probed(const ProbedPosition& position) override {
    if (position.Listed()) {
      WriteDriveLine(position.Slot);
    } else if (!position.Answered) {
      AdvanceAndShowSpinner();
    }
  }
};

// A line after the list for drives that answered when the list was full.
void WriteLeftOutLine(int leftOut) {
  if (leftOut == 0) return;
  WriteMarkupLine("\\14\\" + DecimalText(leftOut) + ShortString(leftOut == 1 ? " more drive" : " more drives") +
                  " left out (the list holds 99): reach one with kestrow --status sdX");
}

}  // namespace

ShortString DriveModelText() { return IdentifyModelText(DriveRecord.Identify); }
ShortString DriveSerialText() { return IdentifySerialText(DriveRecord.Identify); }

void ProbeDrives() {
  ScanDrives();
  SpinnerPhase = 0;
  WriteMarkupLine("\\15\\Please wait...");
  // Before the slots: their drives, if any, come in the kernel's list.
  if (!ReplayMode && PortSpaceLockedDown()) WriteMarkupLine(LockedDownLine);

  // The port slots, then the kernel's disks.
  ListingSteps steps;
  const int leftOut = ProbeEverySlot(steps);

  for (int slot = 1; slot <= ListedSlotLimit; ++slot) {
    if (PresentFlags[slot]) {
      WriteLeftOutLine(leftOut);
      WriteUsbDiskNotes();
      WriteUnreachedControllers();
      return;
    }
  }
  ConsoleWriteLineEnd();
  WriteMarkupLine("\\12\\No IDE drives found");
  WriteUsbDiskNotes();
  WriteUnreachedControllers();
  EndRun();
}
