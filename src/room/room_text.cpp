/*
 * Writes the finished RoomReport as text, deciding nothing about the results itself. RoomText puts
 * the PC lines first, then a blank line and the totals, with the unread lines last. The helpers
 * return whole pieces with their line ends, so RoomText only joins them. Strings that came from
 * the files pass through EscapedText or QuotedText here, and a new field needs the same.
 */
#include "room/room_text.h"

#include "platform/outside_text.h"
#include "room/report_words.h"

namespace {

// A plain pointer, so one operand beside it must be a std::string: two literals cannot be added.
constexpr const char* Separator = " | ";

std::string PcPart(const PcReport& pc) {
  // Without an address the file's name stands for the PC.
  std::string text = pc.Mac.empty() ? "file " + QuotedText(pc.File) : EscapedText(pc.Mac);
  if (!pc.Pc.Ip.empty()) text += " ip=" + EscapedText(pc.Pc.Ip);
  if (!pc.Pc.DmiSerial.empty()) text += " dmi_serial=" + QuotedText(pc.Pc.DmiSerial);
  if (!pc.Pc.DmiUuid.empty()) text += " dmi_uuid=" + QuotedText(pc.Pc.DmiUuid);
  return text;
}

std::string DrivePart(const DriveFields& drive) {
  std::string text = EscapedText(drive.Address) + " " + EscapedText(drive.Outcome);
  const std::string state = StateWords(drive);
  if (!state.empty()) text.append(" (").append(EscapedText(state)).append(")");
  if (!drive.Model.empty()) text.append(" ").append(QuotedText(drive.Model));
  if (!drive.Serial.empty()) text.append(" ").append(QuotedText(drive.Serial));
  return text;
}

std::string PcLine(const PcReport& pc) {
  std::string line = PcPart(pc);
  // No items together with a closing message means the run had no drive messages to expect, which
  // is not the same as having lost them.
  if (pc.Items.empty() && pc.Closing) line += Separator + std::string("no drive listed");
  for (const RunItem& item : pc.Items)
    line += Separator + (item.Drive ? DrivePart(*item.Drive) : MissingWords(item.Number, pc.Total));
  if (pc.Closing) {
    line += Separator + ClosingWords(*pc.Closing);
    if (!pc.Closing->Unreached.empty()) line += Separator + ("unreached " + QuotedText(pc.Closing->Unreached));
  } else {
    // The closing message has number N itself, hence the total twice.
    line += Separator + MissingWords(pc.Total, pc.Total);
  }
  if (pc.EarlierRuns > 0) line += Separator + EarlierRunsWords(pc.EarlierRuns);
  return line + Separator + "last heard " + EscapedText(pc.LastTime) + "\n";
}

std::string OutcomeLine(const RoomReport& report) {
  std::string line = "outcomes:";
  if (report.Outcomes.empty()) return line + " no drive\n";
  // Gives "outcomes: switched 3, refused 1" for two entries: a blank before the first, a comma
  // before the others.
  for (size_t i = 0; i < report.Outcomes.size(); ++i)
    line +=
        (i ? ", " : " ") + EscapedText(report.Outcomes[i].Outcome) + " " + std::to_string(report.Outcomes[i].Drives);
  return line + "\n";
}

std::string SilentLines(const RoomReport& report) {
  // Without leases an empty Silent list proves nothing, so no count of 0 is shown.
  if (!report.LeasesGiven) return "booted, sent nothing: not known without a lease file (--leases)\n";
  std::string text = "booted, sent nothing: " + std::to_string(report.Silent.size()) + "\n";
  for (const Lease& lease : report.Silent)
    text += "  " + EscapedText(lease.Mac) + (lease.Ip.empty() ? "" : " ip=" + EscapedText(lease.Ip)) + "\n";
  return text;
}

std::string UnreadLines(const RoomReport& report) {
  // Unlike the other totals, this part is left out when there is nothing to tell.
  if (report.Unread.empty()) return "";
  std::string text = "lines not read: " + std::to_string(report.Unread.size()) + "\n";
  for (const UnreadLine& line : report.Unread)
    text += "  " + QuotedText(line.File) + " line " + std::to_string(line.Line) + ": " + EscapedText(line.Why) + "\n";
  return text;
}

}  // namespace

std::string RoomText(const RoomReport& report) {
  std::string text;
  for (const PcReport& pc : report.Pcs) text += PcLine(pc);
  if (report.Pcs.empty()) text += "no PC sent a message\n";
  text.append("\n").append(OutcomeLine(report));
  text += "messages missing: " + std::to_string(report.MissingMessages) + "\n";
  return text + SilentLines(report) + UnreadLines(report);
}
