// Plain lines: the drive list's line for each drive, then for --status and
// --offline the outcome word and the dialogue's message.
#include "command_line_mode/output.h"
#include "command_line_mode/painted_text.h"
#include "console/markup.h"
#include "console/number.h"
#include "console/text.h"
#include "dialogue/drive_steps.h"

namespace {

std::string TwoColumnNumber(int number) {
  std::string text = std::to_string(number);
  return text.size() < 2 ? " " + text : text;
}

// " 1) 01F0h/0. MODEL (SERIAL)", as the dialogue lists the drive and in its
// colours (the address in yellow, its separators in green, the model in
// white, the serial in yellow); for a
// drive not found, what was given.
void AddDriveLabel(PaintedLine& line, const DriveReport& drive) {
  if (drive.Number != 0) AddText(line, PlainTextAttribute, TwoColumnNumber(drive.Number) + ")");
  if (drive.HasAddress || !drive.Name.empty())
    AddText(line, PlainTextAttribute, std::string_view(drive.Number != 0 ? " " : ""));
  if (drive.HasAddress) {
    AddText(line, AttrYellow, HexWord(drive.BasePort) + ShortString("h"));
    AddText(line, AttrGreen, std::string_view("/"));
    AddText(line, AttrYellow, DecimalText(drive.Unit));
  } else if (!drive.Name.empty()) {
    AddText(line, AttrYellow, drive.Name);
  }
  if (!drive.Identified) return;
  AddText(line, AttrGreen, std::string_view(". "));
  AddText(line, AttrWhite, IdentifyModelText(drive.Identify));
  AddText(line, AttrGreen, std::string_view(" ("));
  AddText(line, AttrYellow, IdentifySerialText(drive.Identify));
  AddText(line, AttrGreen, std::string_view(")"));
}

const char* StateWord(bool enabled) { return enabled ? "enabled" : "disabled"; }

std::string Details(const DriveReport& drive) {
  if (drive.Result == Outcome::Read)
    return std::string(" (") + (drive.Supported ? "can switch" : "cannot switch") + "; SMART was " +
           StateWord(drive.SmartWasEnabled) + ")";
  if (drive.Verified)
    return std::string(" (was ") + StateWord(drive.EnabledBefore) + ", now " + StateWord(drive.EnabledAfter) + ")";
  return {};
}

}  // namespace

std::string PlainReport(const CommandLineRequest& request, const CommandLineReport& report, bool colour) {
  std::string out;
  for (const DriveReport& drive : report.Drives) {
    PaintedLine line;
    AddDriveLabel(line, drive);
    if (request.Command != CommandLineAction::List) {
      const bool good = drive.Result == Outcome::Read || drive.Result == Outcome::Switched;
      AddText(line, PlainTextAttribute, std::string_view(": "));
      AddText(line, good ? AttrLightGreen : AttrLightRed, std::string_view(OutcomeWord(drive.Result)));
      AddText(line, PlainTextAttribute, std::string_view(": "));
      AddMessage(line, drive.Line);
      AddText(line, PlainTextAttribute, Details(drive));
    }
    out += RenderLine(line, colour);
  }
  return out;
}

std::string DriveName(const DriveReport& drive) {
  if (!drive.HasAddress) return drive.Name.empty() ? std::string() : "/dev/" + drive.Name;
  const ShortString address = HexWord(drive.BasePort) + "h/" + DecimalText(drive.Unit);
  return {reinterpret_cast<const char*>(address.Chars), address.Length};
}
