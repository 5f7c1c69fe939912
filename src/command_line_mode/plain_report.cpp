// Plain lines: the drive list's line for each drive, then for --status and
// --offline the outcome word and the dialogue's message.
#include "command_line_mode/output.h"
#include "command_line_mode/painted_text.h"
#include "console/markup.h"
#include "dialogue/drive_label.h"

namespace {

const char* StateWord(bool enabled) { return enabled ? "enabled" : "disabled"; }

std::string Details(const DriveReport& drive) {
  // Result is tested before Verified, so a drive that was only read gets this form, for example "
  // (can switch; SMART was enabled)".
  if (drive.Result == Outcome::Read)
    return std::string(" (") + (drive.Supported ? "can switch" : "cannot switch") + "; SMART was " +
           StateWord(drive.SmartWasEnabled) + ")";
  if (drive.Verified)
    return std::string(" (was ") + StateWord(drive.EnabledBefore) + ", now " + StateWord(drive.EnabledAfter) + ")";
  // Nothing to add: the caller passes the empty text to LineRuns::Add, which drops it.
  return {};
}

}  // namespace

std::string PlainReport(const CommandLineRequest& request, const CommandLineReport& report, bool colour) {
  std::string out;
  for (const DriveReport& drive : report.Drives) {
    PaintedLine line;
    LineRuns runs(line);
    // A drive that was not identified passes a null pointer, so its Identify data are not used for
    // the label.
    AddDriveLabel(drive.Number, drive.Address, drive.Identified ? &drive.Identify : nullptr, PlainTextAttribute, runs);
    if (request.Command != CommandLineAction::List) {
      const bool good = drive.Result == Outcome::Read || drive.Result == Outcome::Switched;
      runs.Add(PlainTextAttribute, ": ");
      runs.Add(good ? AttrLightGreen : AttrLightRed, OutcomeWord(drive.Result));
      runs.Add(PlainTextAttribute, ": ");
      // The message's runs keep their own attributes; going through Add joins them with neighbours
      // of the same attribute, so RenderLine writes fewer colour codes.
      for (const PaintedRun& run : drive.Message) runs.Add(run.Attribute, run.Cp437);
      runs.Add(PlainTextAttribute, Details(drive));
    }
    out += RenderLine(line, colour);
  }
  return out;
}

std::string DriveName(const DriveReport& drive) {
  PaintedLine line;
  LineRuns runs(line);
  AddDriveAddress(drive.Address, runs);
  // The address is written as runs and then stripped of its colours, which leaves bare text such
  // as "sda"; only a drive reached through the kernel gets "/dev/" before it.
  const std::string address = PlainText(line);
  return drive.Address.Reached == DriveAddress::Way::Kernel ? "/dev/" + address : address;
}
