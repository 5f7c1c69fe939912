#pragma once
// The operator dialogue: one pass from the banner to the end of the run.
#include <cstdint>
#include <string>
#include <vector>

#include "ata/drive_table.h"
#include "console/short_string.h"

// Entry i (1 to 99) is non-zero when drive slot i answered IDENTIFY DEVICE
// during the probe. Entry 0 is unused.
extern uint8_t PresentFlags[ListedSlotLimit + 1];
// The drive number accepted at the drive prompt, 1 to 99.
extern int32_t SelectedSlot;
// The character accepted at the mode prompt: FFh while none has been, then
// '1', '2' or '3'.
extern uint8_t ModeKey;

// The whole run: start-up, banner, multitasker refusal, probe, choice,
// switch. Every path ends the program with exit code 0.
[[noreturn]] void KestrowRun();

// Builds the drive table, sends IDENTIFY DEVICE to every slot, lists the
// drives that answered and turns a spinner for the silent ones. Ends the run
// when no drive answered.
void ProbeDrives();

// After the list or "No IDE drives found": one line for each PCI
// mass-storage controller whose drives neither way reaches (AHCI without
// ahci, NVMe, RAID or SCSI with no ATA drive behind it, native-mode IDE
// without a driver, and under lockdown a controller whose slots stay
// silent). Nothing when every controller was reached, and nothing in
// replay.
void WriteUnreachedControllers();
// The same lines as plain text, unfolded, for the command-line mode's
// document.
std::vector<std::string> UnreachedControllerTexts();

// A line of notes after the list, folded into rows of the screen after a
// colon or a semicolon where it is too long, the rows after the first
// indented; attrs[i] is the attribute of character i.
void WriteFoldedLine(const ShortString& line, const uint8_t* attrs);

// The drive prompt, the checks on the chosen drive and the status screen,
// ending with the mode prompt. Ends the run on every refusal.
void ChooseDrive();

// The mode key, the switch, its verification and the verdict. Ends the run.
[[noreturn]] void SwitchMode();

// The model (40 characters) and serial number (20) of the DriveRecord's
// IDENTIFY data, blanks trimmed and bytes below 20h shown as blanks: text to
// be written with WritePlainText, never as markup.
ShortString DriveModelText();
ShortString DriveSerialText();

// Every end of the run the dialogue controls: exit code 0.
[[noreturn]] void EndRun();
