/*
 * Builds the explanations for USB disks that the drive list leaves out. UsbDiskNotes walks the
 * kernel disk table, looks each USB disk up among the listed slots and pairs it with a reason; the
 * notes then become either plain text or coloured, folded rows. Both the disk table and the drive
 * slots must be filled before the notes are asked for.
 */
#include "dialogue/usb_disk_notes.h"

#include <cstdio>

#include "ata/drive_table.h"
#include "ata/kernel_disk_ways.h"
#include "ata/replay_mode.h"
#include "console/markup.h"
#include "console/short_string.h"
#include "dialogue/dialogue.h"

namespace {

// None, or a value without a case here, falls through to the empty string.
const char* WhyOf(KernelDiskSilence silence) {
  switch (silence) {
    case KernelDiskSilence::UnsupportedBridge: return "this adapter passes no ATA commands";
    case KernelDiskSilence::NvmeBridge: return "an NVMe drive behind this bridge, no ATA drive";
    case KernelDiskSilence::MountedVendorBridge:
      return "a partition is mounted: no vendor pass-through is sent (unmount it, then run again)";
    case KernelDiskSilence::NoPassThrough:
      return "takes no ATA pass-through: a USB stick, or an adapter the drive database does not know";
    case KernelDiskSilence::TimedOut:
      return "no answer in time: an adapter that passes no ATA commands, or a drive still spinning up (run again)";
    case KernelDiskSilence::NoJMicronDrive: return "the bridge shows a drive on neither of its ports";
    case KernelDiskSilence::Unanswered: return "did not answer IDENTIFY DEVICE";
    case KernelDiskSilence::None: break;
  }
  return "";
}

UsbDiskNote NoteOf(const KernelDisk& disk, const KernelDiskWay& way, const char* why) {
  UsbDiskNote note;
  note.Disk = disk.Name;
  char id[32];
  std::snprintf(id, sizeof id, "USB %04x:%04x", disk.UsbVendor, disk.UsbProduct);
  note.Device = disk.UsbIdKnown ? id : "USB";
  note.Bridge = UsbBridgeName(way.Database);
  note.Why = why;
  return note;
}

bool Listed(int diskNumber) {
  // The search starts past slot DriveCount; when LastSlot() is no higher than DriveCount, the loop
  // does not run and the disk counts as not listed.
  for (int slot = DriveCount + 1; slot <= LastSlot(); ++slot)
    if (DriveTable[slot].KernelDiskNumber == diskNumber) return true;
  return false;
}

}  // namespace

std::vector<UsbDiskNote> UsbDiskNotes() {
  std::vector<UsbDiskNote> notes;
  for (int n = 1; n <= KernelDiskCount; ++n) {
    // Disk numbers start at 1 and the table at index 0, so disk 1 is KernelDiskTable[0].
    // WayOfKernelDisk and Listed take the number, not the index.
    const KernelDisk& disk = KernelDiskTable[n - 1];
    if (disk.Bus != KernelDiskBus::Usb) continue;
    const KernelDiskWay& way = WayOfKernelDisk(n);
    if (Listed(n)) {
      // For a listed disk the silence is not looked at: its one possible note is about the second
      // drive. An unlisted disk whose silence is None gets no note.
      if (way.SecondJMicronDrive) notes.push_back(NoteOf(disk, way, "the drive on the bridge's port 1 is not reached"));
    } else if (way.Silence != KernelDiskSilence::None) {
      notes.push_back(NoteOf(disk, way, WhyOf(way.Silence)));
    }
  }
  return notes;
}

std::string UsbDiskNoteText(const UsbDiskNote& note) {
  return note.Disk + ": " + note.Device + (note.Bridge.empty() ? "" : " " + note.Bridge) + ": " + note.Why;
}

void WriteUsbDiskNotes() {
  if (ReplayMode) return;
  for (const UsbDiskNote& note : UsbDiskNotes()) {
    const struct {
      std::string Text;
      uint8_t Attr;
    } parts[] = {{note.Disk + " " + note.Device + (note.Bridge.empty() ? "" : " "), AttrYellow},
                 {note.Bridge, AttrWhite},
                 {": ", AttrGreen},
                 {note.Why, AttrLightRed}};
    ShortString line;
    uint8_t attrs[ShortString::Capacity] = {};
    for (const auto& part : parts) {
      const ShortString text(part.Text.c_str());
      // The attributes go in before the text is appended, while line.Length still marks where this
      // part starts. The second bound keeps the index inside attrs when the parts together are
      // longer than a ShortString holds.
      for (int c = 0; c < text.Length && line.Length + c < ShortString::Capacity; ++c)
        attrs[line.Length + c] = part.Attr;
      line += text;
    }
    WriteFoldedLine(line, attrs);
  }
}
