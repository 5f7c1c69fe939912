#include "ata/drive_table.h"
#include "console/console.h"
#include "console/markup.h"
#include "dialogue/dialogue.h"
#include "dialogue/drive_steps.h"
#include "dialogue/verdict_lines.h"
#include "platform/bios.h"

namespace {

[[noreturn]] void RefuseSelection() {
  ConsoleWriteLineEnd();
  WriteVerdictLine(verdict_line::InvalidSelection);
  EndRun();
}

// The drive number typed at the prompt, or a refusal: a token that is no
// number, a number outside the slots (1 to 99, the port slots' 1 to 13 and
// the kernel's after them), or a slot where the probe found nothing.
void ReadSelection() {
  // The carriage return and three blanks wipe the spinner character the
  // probe may have left at the start of the line.
  WriteMarkup("\r   \n\r\\2\\Select drive (any other=exit): ");
  int32_t number = 0;
  ConsoleReadNumber(number);
  ConsoleDiscardLine();
  bool unreadable = ConsoleIoResult() != 0;
  if (unreadable || number < 1 || number > ListedSlotLimit || !PresentFlags[number]) RefuseSelection();
  SelectedSlot = number;
  ConsoleWriteLineEnd();
}

void ShowStatusScreen() {
  BiosSetVideoMode(VideoModeColourText);
  ConsoleWriteLineEnd();
  WriteMarkup("\\2\\Model: ");
  WritePlainText(DriveModelText(), AttrWhite);
  WriteMarkup("\\15\\  \\2\\S/N: ");
  WritePlainText(DriveSerialText(), AttrWhite);
  ConsoleWriteLineEnd();
  ConsoleWriteLineEnd();
  WriteVerdictLine(AutoOfflineStateLine(AutoOfflineEnabled()));
  ConsoleWriteLineEnd();
  WriteMarkupLine(" \\14\\1. Switch to \\15\\ON");
  WriteMarkupLine(" \\14\\2. Switch to \\15\\OFF");
  WriteMarkupLine(" \\14\\3. Cancel");
  ConsoleWriteLineEnd();
  WriteMarkup("\\2\\Select new mode: \\15\\");
}

}  // namespace

void ChooseDrive() {
  ReadSelection();
  const DriveCheck check = CheckChosenDrive(SelectedSlot);
  if (check != DriveCheck::Ready) {
    WriteVerdictLine(DriveCheckLine(check));
    EndRun();
  }
  ShowStatusScreen();
}
