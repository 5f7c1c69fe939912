// After the list: one line for each PCI mass-storage controller whose
// drives neither way reaches, saying what it is and what to do, in rows that
// fit the screen.
#include <string>

#include <string>
#include <vector>

#include "ata/replay_mode.h"
#include "ata/unreached_controllers.h"
#include "console/console.h"
#include "console/markup.h"
#include "console/text_runs.h"
#include "dialogue/dialogue.h"
#include "platform/screen.h"

namespace {

constexpr struct {
  UnreachedKind Kind;
  const char* What;
} KindTexts[] = {
    {UnreachedKind::Ahci, "AHCI controller"},
    {UnreachedKind::Nvme, "NVMe controller"},
    {UnreachedKind::Raid, "RAID controller"},
    {UnreachedKind::Scsi, "SCSI controller"},
    {UnreachedKind::Sas, "SAS controller"},
    {UnreachedKind::Ata, "ATA controller"},
    {UnreachedKind::OtherMassStorage, "Storage controller"},
    {UnreachedKind::NativeIde, "IDE controller in native mode"},
};

constexpr struct {
  UnreachedReason Reason;
  const char* Why;
} ReasonTexts[] = {
    {UnreachedReason::NoAhciDriver,
     "not driven by ahci: set the SATA mode to IDE/Compatible in the firmware setup, or load ahci"},
    {UnreachedReason::NoAtaCommands, "NVMe drives have no automatic off-line data collection"},
    {UnreachedReason::NoAtaDriveBehind, "no ATA drive reached behind it; connect the drive to a SATA or IDE port"},
    {UnreachedReason::PortsLockedDown,
     "its ports are closed under Secure Boot; turn Secure Boot off to reach its drives"},
    {UnreachedReason::NativeMode, "set it to legacy/compatible mode in the firmware setup"},
    {UnreachedReason::NativeModeLockedDown,
     "its ports are closed under Secure Boot; turn Secure Boot off and set legacy/compatible mode in the firmware "
     "setup"},
};

const char* WhatOf(UnreachedKind kind) {
  for (const auto& t : KindTexts)
    if (t.Kind == kind) return t.What;
  return "";
}

const char* WhyOf(UnreachedReason reason) {
  for (const auto& t : ReasonTexts)
    if (t.Reason == reason) return t.Why;
  return "";
}

// Lower-case hexadecimal digits, as lspci and sysfs write PCI numbers.
ShortString LowerHex(uint32_t value, int digits) {
  static constexpr char Digits[] = "0123456789abcdef";
  ShortString text;
  for (int shift = 4 * (digits - 1); shift >= 0; shift -= 4) text += ShortString::Of(Digits[(value >> shift) & 0xF]);
  return text;
}

// "00:1f.2 8086:2922": the function as lspci names it, then its vendor and
// device IDs.
ShortString FunctionText(const PciDevice& d) {
  return LowerHex(d.Bus, 2) + ":" + LowerHex(d.Device, 2) + "." + LowerHex(d.FunctionNo, 1) + " " +
         LowerHex(d.VendorId, 4) + ":" + LowerHex(d.DeviceId, 4);
}

// A row one column short of the screen: a full row would carry the cursor
// on to the next row by itself, and the line end would leave a blank one.
constexpr int RowWidth = ScreenColumns - 1;
// Each row after a line's first starts this many blanks in.
constexpr int ContinuationIndent = 4;

bool EndsClause(uint8_t ch) { return ch == ':' || ch == ';'; }

// Where the row starting at `from` ends: at the last blank that fits, one
// after a ':' or ';' if any fits, so that a clause stays whole; where no
// blank fits, at the width.
int RowEnd(const ShortString& line, int from, int width) {
  if (line.Length - from <= width) return line.Length;
  int lastBlank = -1;
  int lastClause = -1;
  for (int i = from + 1; i <= from + width; ++i) {
    if (line[i] != ' ') continue;
    lastBlank = i;
    if (EndsClause(line[i - 1])) lastClause = i;
  }
  if (lastClause > 0) return lastClause;
  if (lastBlank > 0) return lastBlank;
  return from + width;
}

// The row line[from, to) on the console, after `indent` blanks in its first
// attribute, each run of one attribute as it is; then the line end.
void WriteRow(const ShortString& line, const uint8_t* attrs, int from, int to, int indent) {
  ConsoleRuns screen;
  screen.Add(attrs[from], std::string(indent, ' '));
  for (int runEnd = from; from < to; from = runEnd) {
    while (runEnd < to && attrs[runEnd] == attrs[from]) ++runEnd;
    screen.Add(attrs[from], line.View().substr(from, runEnd - from));
  }
  ConsoleWriteLineEnd();
}

}  // namespace

void WriteUnreachedControllers() {
  // A replayed drive is the captured PC's; this PC's controllers are not its.
  if (ReplayMode) return;
  UnreachedController unreached[PciDeviceTableSize];
  const int count = FindUnreachedControllers(PresentFlags, unreached);
  for (int i = 0; i < count; ++i) {
    const struct {
      ShortString Text;
      uint8_t Attr;
    } parts[] = {{FunctionText(*unreached[i].Function) + " ", AttrYellow},
                 {WhatOf(unreached[i].Kind), AttrWhite},
                 {": ", AttrGreen},
                 {WhyOf(unreached[i].Reason), AttrLightRed}};
    ShortString line;
    uint8_t attrs[ShortString::Capacity] = {};
    for (const auto& part : parts) {
      for (int c = 0; c < part.Text.Length; ++c) attrs[line.Length + c] = part.Attr;
      line += part.Text;
    }
    WriteFoldedLine(line, attrs);
  }
}

std::vector<std::string> UnreachedControllerTexts() {
  std::vector<std::string> texts;
  if (ReplayMode) return texts;
  UnreachedController unreached[PciDeviceTableSize];
  const int count = FindUnreachedControllers(PresentFlags, unreached);
  for (int i = 0; i < count; ++i) {
    const ShortString line =
        FunctionText(*unreached[i].Function) + " " + WhatOf(unreached[i].Kind) + ": " + WhyOf(unreached[i].Reason);
    texts.emplace_back(line.View());
  }
  return texts;
}

void WriteFoldedLine(const ShortString& line, const uint8_t* attrs) {
  for (int from = 0, indent = 0; from < line.Length; indent = ContinuationIndent) {
    const int to = RowEnd(line, from, RowWidth - indent);
    WriteRow(line, attrs, from, to, indent);
    from = to < line.Length && line[to] == ' ' ? to + 1 : to;
  }
}
