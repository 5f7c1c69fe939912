#pragma once
// The USB disks the list leaves out, and why, for a line each after the
// list (the dialogue), on standard error and in the document (the
// command-line mode): a bridge the drive database marks as passing no ATA
// commands or as an NVMe bridge, one that answered no pass-through or not
// in time; and the second drive of a JMicron bridge with a drive on both
// ports, which is not reached.
#include <string>
#include <vector>

struct UsbDiskNote {
  std::string Disk;    // "sdb"
  std::string Device;  // "USB 0402:5621", or "USB" where the ID is not known
  std::string Bridge;  // the drive database's name for it ("ALi M5621"), or empty
  std::string Why;     // "this adapter passes no ATA commands"
};

// The notes after a probe, in the kernel's order; present[slot] as the
// probe left PresentFlags.
std::vector<UsbDiskNote> UsbDiskNotes();

// "sdb: USB 0402:5621 ALi M5621: this adapter passes no ATA commands".
std::string UsbDiskNoteText(const UsbDiskNote& note);

// The notes, one line each in the colours of the unreached controllers'
// lines; nothing in replay.
void WriteUsbDiskNotes();
