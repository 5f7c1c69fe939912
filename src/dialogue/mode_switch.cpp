#include "ata/smart.h"
#include "console/console.h"
#include "console/markup.h"
#include "dialogue/dialogue.h"

namespace {

constexpr uint8_t NoKeyYet = 0xFF;
constexpr uint8_t KeyOn = '1';
constexpr uint8_t KeyCancel = '3';

// Polls the keyboard until one of 1, 2 or 3 comes. Every other character
// is consumed without a word; a key without a character arrives as 00h and
// its scan code, each tested on its own.
void ReadModeKey() {
  ModeKey = NoKeyYet;
  while (ModeKey < KeyOn || ModeKey > KeyCancel) {
    if (ConsoleKeyPressed()) ModeKey = ConsoleReadKey();
  }
}

}  // namespace

void SwitchMode() {
  ReadModeKey();
  WriteMarkupLine("\\15\\" + ShortString::Of(ModeKey));
  ConsoleWriteLineEnd();
  if (ModeKey == KeyCancel) {
    WriteMarkupLine("\\12\\Operation canceled.");
    EndRun();
  }

  if (!SmartSetEnabled(true)) {
    WriteMarkupLine("\\15\\ \xFE \\2\\Enabling SMART... \\12\\Failed");
    EndRun();
  }
  WriteMarkupLine("\\15\\ \xFE \\2\\Enabling SMART... \\15\\Ok");

  bool turnOn = ModeKey == KeyOn;
  WriteMarkup(turnOn ? "\\14\\ \xFE \\2\\Enabling feature... " : "\\14\\ \xFE \\2\\Disabling feature... ");
  // A failed switch is only reported: the verdict rests on the status bit
  // read back below.
  WriteMarkupLine(SmartSetAutoOffline(turnOn) ? "\\15\\Ok" : "\\12\\Failed");
  ConsoleWriteLineEnd();

  WriteMarkup("\\2\\Checking device... ");
  ReadChosenDrive(AfterIdentify::OkLine);
  WriteMarkupLine(AutoOfflineEnabled() == turnOn ? "\\15\\Switching successfull." : "\\12\\Switching failed.");
  ConsoleWriteLineEnd();
  EndRun();
}
