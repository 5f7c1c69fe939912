#include "ata/drive_record.h"
#include "console/console.h"
#include "console/markup.h"
#include "console/multitasker.h"
#include "dialogue/dialogue.h"
#include "pci/pci.h"
#include "platform/process.h"

uint8_t PresentFlags[ListedSlotLimit + 1];
int32_t SelectedSlot;
uint8_t ModeKey;

void EndRun() { ProcessExit(0); }

void KestrowRun() {
  ConsoleStartup();
  AtaStartup();
  PciStartup();
  // The dialogue's own state: zero as at program start, so that a run
  // repeated in the same process starts like the first.
  for (uint8_t& flag : PresentFlags) flag = 0;
  SelectedSlot = 0;
  ModeKey = 0;

  WriteMarkupLine("\\11\\Kestrow v1.0");
  ConsoleWriteLineEnd();

  // Under a DPMI host or Windows no drive port may be touched.
  if (MultitaskerPresent()) {
    WriteMarkupLine("\\12\\Multi-task environment present !");
    EndRun();
  }

  ProbeDrives();
  ChooseDrive();
  SwitchMode();
}
