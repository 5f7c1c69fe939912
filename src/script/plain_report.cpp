// Plain lines: the drive list's line for each drive, then for --status and
// --offline the outcome word and the dialogue's message.
#include "console/number.h"
#include "console/text.h"
#include "dialogue/drive_steps.h"
#include "script/painted_text.h"
#include "script/script_output.h"

namespace {

// The list's colours: the address in yellow, its separators in green, the
// model in white, the serial in yellow.
constexpr uint8_t Green = 2;
// The two light colours are for the outcome word in PlainReport, not for the drive's label.
constexpr uint8_t LightRed = 12;
constexpr uint8_t Yellow = 14;
constexpr uint8_t White = 15;
constexpr uint8_t LightGreen = 10;

// Pads 7 to " 7" so that it lines up with 12; longer numbers are not cut.
std::string TwoColumnNumber(int number) {
  std::string text = std::to_string(number);
  return text.size() < 2 ? " " + text : text;
}

// " 1) 01F0h/0. MODEL (SERIAL)", as the dialogue lists the drive; for a
// drive not found, what was given.
void AddDriveLabel(PaintedLine& line, const DriveReport& drive) {
  // Number 0 means the drive has no place in the list, so both the number and the blank after it
  // are dropped.
  if (drive.Number != 0) AddText(line, PlainTextAttribute, TwoColumnNumber(drive.Number) + ")");
  if (drive.HasAddress || !drive.Name.empty())
    AddText(line, PlainTextAttribute, std::string_view(drive.Number != 0 ? " " : ""));
  if (drive.HasAddress) {
    AddText(line, Yellow, HexWord(drive.BasePort) + ShortString("h"));
    AddText(line, Green, std::string_view("/"));
    AddText(line, Yellow, DecimalText(drive.Unit));
  } else if (!drive.Name.empty()) {
    AddText(line, Yellow, drive.Name);
  }
  // Model and serial come from the identify data, which must not be read without this flag.
  if (!drive.Identified) return;
  AddText(line, Green, std::string_view(". "));
  AddText(line, White, IdentifyModelText(drive.Identify));
  AddText(line, Green, std::string_view(" ("));
  AddText(line, Yellow, IdentifySerialText(drive.Identify));
  AddText(line, Green, std::string_view(")"));
}

// Taken from the stored identify data, so it tells the state when that was read, not the present
// one.
bool SmartWasEnabled(const DriveReport& drive) {
  return (drive.Identify.Word(identify::SmartEnabledWord) & identify::SmartFeatureBit) != 0;
}

const char* StateWord(bool enabled) { return enabled ? "enabled" : "disabled"; }

// The text in brackets after the message. A read drive tells whether it can switch, from its SMART
// data, and whether SMART was on; a verified one gives its state before and after, such as " (was
// disabled, now enabled)". The Read case is tested first and wins over Verified. Other results add
// nothing.
std::string Details(const DriveReport& drive) {
  if (drive.Result == Outcome::Read)
    return std::string(" (") +
           ((drive.SmartData.Bytes[SmartOfflineCapabilityOffset] & SmartOfflineAutoSupported) != 0 ? "can switch"
                                                                                                   : "cannot switch") +
           "; SMART was " + StateWord(SmartWasEnabled(drive)) + ")";
  if (drive.Verified)
    return std::string(" (was ") + StateWord(drive.EnabledBefore) + ", now " + StateWord(drive.EnabledAfter) + ")";
  return {};
}

}  // namespace

// Builds one painted line per drive and lets RenderLine turn it into text, so colours are always
// set here and the colour flag matters only at that last step. No drives give an empty string.
std::string PlainReport(const ScriptRequest& request, const ScriptReport& report, bool colour) {
  std::string out;
  for (const DriveReport& drive : report.Drives) {
    PaintedLine line;
    AddDriveLabel(line, drive);
    // The list command asks for no outcome, so its lines end after the label.
    if (request.Command != ScriptCommand::List) {
      // The same two outcomes count as good whichever command was given; any other is shown in
      // light red.
      const bool good = drive.Result == Outcome::Read || drive.Result == Outcome::Switched;
      AddText(line, PlainTextAttribute, std::string_view(": "));
      AddText(line, good ? LightGreen : LightRed, std::string_view(OutcomeWord(drive.Result)));
      AddText(line, PlainTextAttribute, std::string_view(": "));
      AddMessage(line, drive.Line);
      AddText(line, PlainTextAttribute, Details(drive));
    }
    out += RenderLine(line, colour);
  }
  return out;
}

std::string DriveName(const DriveReport& drive) {
  // The address wins over the kernel name; with neither, the result is empty and not a bare
  // "/dev/".
  if (!drive.HasAddress) return drive.Name.empty() ? std::string() : "/dev/" + drive.Name;
  const ShortString address = HexWord(drive.BasePort) + "h/" + DecimalText(drive.Unit);
  // Built from the characters and their length, as ShortString carries its length beside them; the
  // copy outlives the local address.
  return {reinterpret_cast<const char*>(address.Chars), address.Length};
}
