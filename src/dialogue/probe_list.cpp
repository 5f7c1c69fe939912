#include "ata/drive_record.h"
#include "ata/drive_table.h"
#include "ata/identify.h"
#include "console/console.h"
#include "console/markup.h"
#include "console/text.h"
#include "dialogue/dialogue.h"

namespace {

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

// A text field of the IDENTIFY data, blanks trimmed, then each byte below
// 20h made a blank: a drive's CR, LF or backspace must not move the cursor.
ShortString IdentifyText(int offset, int length) {
  ShortString text =
      TrimBlanks(ShortString(reinterpret_cast<const char*>(DriveRecord.Identify.Bytes + offset), length));
  for (int i = 0; i < text.Length; ++i) {
    if (text.Chars[i] < ' ') text.Chars[i] = ' ';
  }
  return text;
}

void WriteDriveLine(int slot) {
  ConsoleWriteInt(slot, 2);
  ConsoleWriteText(") ");
  WriteMarkup("\\14\\" + HexWord(DriveRecord.BasePort) + "h\\2\\/\\14\\" + DecimalText(DriveRecord.Unit) + "\\2\\. ");
  WritePlainText(DriveModelText(), AttrWhite);
  WriteMarkup("\\2\\ (");
  WritePlainText(DriveSerialText(), AttrYellow);
  WriteMarkupLine("\\2\\)");
}

}  // namespace

ShortString DriveModelText() { return IdentifyText(IdentifyModelOffset, IdentifyModelLength); }
ShortString DriveSerialText() { return IdentifyText(IdentifySerialOffset, IdentifySerialLength); }

void ProbeDrives() {
  ScanDrives();
  SpinnerPhase = 0;
  WriteMarkupLine("\\15\\Please wait...");

  for (int slot = 1; slot <= DriveCount; ++slot) {
    DriveRecord.BasePort = DriveTable[slot].BasePort;
    DriveRecord.Unit = DriveTable[slot].Unit;
    PresentFlags[slot] = AtaIdentify(DriveRecord.BasePort, DriveRecord.Unit, DriveRecord.Identify) ? 1 : 0;
    if (PresentFlags[slot]) {
      WriteDriveLine(slot);
    } else {
      AdvanceAndShowSpinner();
    }
  }

  for (int slot = 1; slot <= DriveSlotCount; ++slot) {
    if (PresentFlags[slot]) return;
  }
  ConsoleWriteLineEnd();
  WriteMarkupLine("\\12\\No IDE drives found");
  EndRun();
}
