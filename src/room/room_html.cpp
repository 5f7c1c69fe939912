#include "room/room_html.h"

#include <initializer_list>

#include "platform/outside_text.h"
#include "room/report_words.h"

namespace {

// The rows' colours: a drive switched or read and a run that ended with 0,
// anything else, and a message that did not arrive.
constexpr const char* Style =
    "body { font-family: sans-serif; margin: 1.5em; color: #111; background: #fff; }\n"
    "table { border-collapse: collapse; margin-bottom: 1.5em; }\n"
    "th, td { border: 1px solid #999; padding: 0.2em 0.5em; text-align: left; vertical-align: top; }\n"
    "th { background: #ddd; }\n"
    "tr.good td { background: #d9f2d9; }\n"
    "tr.bad td { background: #f8d0d0; }\n"
    "tr.missing td { background: #f8e3b0; }\n"
    "tr td.pc { background: #f4f4f4; }\n";

// The PCs' table: the PC's columns, each cell spanning the PC's rows, then
// one row for each message of its run.
constexpr std::initializer_list<const char*> PcColumns = {
    "MAC", "IP", "DMI serial", "DMI UUID", "last heard", "message", "drive", "model", "serial", "state", "outcome"};
// The columns between a row's message number and its outcome, which a
// missing message's row and the closing message's describe in one cell:
// drive, model, serial, state.
constexpr int DescriptionColumns = 4;

std::string Cell(std::string_view text, const std::string& attributes = "") {
  return "<td" + attributes + ">" + HtmlText(text) + "</td>";
}

std::string Row(const char* rowClass, const std::string& cells) {
  return std::string("<tr class=\"") + rowClass + "\">" + cells + "</tr>\n";
}

std::string Described(std::string_view description) {
  return Cell(description, " colspan=\"" + std::to_string(DescriptionColumns) + "\"");
}

std::string PcCells(const PcReport& pc, int rows) {
  const std::string attributes = " class=\"pc\" rowspan=\"" + std::to_string(rows) + "\"";
  std::string heard = pc.LastTime;
  if (pc.EarlierRuns > 0) heard += " (" + EarlierRunsWords(pc.EarlierRuns) + ")";
  return Cell(pc.Mac.empty() ? "file " + pc.File : pc.Mac, attributes) + Cell(pc.Pc.Ip, attributes) +
         Cell(pc.Pc.DmiSerial, attributes) + Cell(pc.Pc.DmiUuid, attributes) + Cell(heard, attributes);
}

std::string ItemRow(const PcReport& pc, const RunItem& item, const std::string& pcCells) {
  const std::string place = PlaceWords(item.Number, pc.Total);
  if (!item.Drive) return Row("missing", pcCells + Cell(place) + Described("did not arrive") + Cell("missing"));
  const DriveFields& d = *item.Drive;
  return Row(
      OutcomeWentWell(d.Outcome) ? "good" : "bad",
      pcCells + Cell(place) + Cell(d.Address) + Cell(d.Model) + Cell(d.Serial) + Cell(StateWords(d)) + Cell(d.Outcome));
}

std::string ClosingRow(const PcReport& pc, const std::string& pcCells) {
  const std::string place = PlaceWords(pc.Total, pc.Total);
  if (!pc.Closing)
    return Row("missing", pcCells + Cell(place) + Described("the closing message did not arrive") + Cell("missing"));
  const ClosingFields& c = *pc.Closing;
  std::string description = "end of run: " + ClosingWords(c);
  if (pc.Items.empty()) description += "; no drive listed";
  if (!c.Unreached.empty()) description += "; unreached: " + c.Unreached;
  return Row(ClosingWentWell(c) ? "good" : "bad",
             pcCells + Cell(place) + Described(description) + Cell("exit " + std::to_string(c.ExitCode)));
}

// A header row of the columns given.
std::string Header(std::initializer_list<const char*> columns) {
  std::string row = "<tr>";
  for (const char* column : columns) row.append("<th>").append(column).append("</th>");
  return row + "</tr>\n";
}

std::string PcTable(const RoomReport& report) {
  if (report.Pcs.empty()) return "<p>No PC sent a message.</p>\n";
  std::string html = "<table id=\"pcs\">\n<thead>" + Header(PcColumns) + "</thead>\n";
  for (const PcReport& pc : report.Pcs) {
    // The PC's cells span its rows, in the first.
    const std::string pcCells = PcCells(pc, static_cast<int>(pc.Items.size()) + 1);
    html += "<tbody>\n";
    for (size_t i = 0; i < pc.Items.size(); ++i) html += ItemRow(pc, pc.Items[i], i == 0 ? pcCells : "");
    html += ClosingRow(pc, pc.Items.empty() ? pcCells : "") + "</tbody>\n";
  }
  return html + "</table>\n";
}

std::string OutcomeTable(const RoomReport& report) {
  if (report.Outcomes.empty()) return "<p>No drive.</p>\n";
  std::string html = "<table id=\"outcomes\">\n" + Header({"outcome", "drives"});
  for (const OutcomeCount& count : report.Outcomes)
    html +=
        Row(OutcomeWentWell(count.Outcome) ? "good" : "bad", Cell(count.Outcome) + Cell(std::to_string(count.Drives)));
  return html + "</table>\n";
}

std::string SilentPart(const RoomReport& report) {
  std::string html = "<h2>Booted, sent nothing</h2>\n";
  if (!report.LeasesGiven) return html + "<p>Not known without a lease file (--leases).</p>\n";
  if (report.Silent.empty()) return html + "<p>None.</p>\n";
  html += "<table id=\"silent\">\n" + Header({"MAC", "IP"});
  for (const Lease& lease : report.Silent) html += Row("missing", Cell(lease.Mac) + Cell(lease.Ip));
  return html + "</table>\n";
}

std::string UnreadPart(const RoomReport& report) {
  if (report.Unread.empty()) return "";
  std::string html = "<h2>Lines not read</h2>\n<table id=\"unread\">\n" + Header({"file", "line", "why"});
  for (const UnreadLine& line : report.Unread)
    html += Row("missing", Cell(line.File) + Cell(std::to_string(line.Line)) + Cell(line.Why));
  return html + "</table>\n";
}

}  // namespace

std::string HtmlText(std::string_view text) {
  std::string html;
  for (char c : EscapedText(text)) {
    switch (c) {
      case '&': html += "&amp;"; break;
      case '<': html += "&lt;"; break;
      case '>': html += "&gt;"; break;
      case '"': html += "&quot;"; break;
      case '\'': html += "&#39;"; break;
      default: html += c;
    }
  }
  return html;
}

std::string RoomHtml(const RoomReport& report) {
  return std::string("<!DOCTYPE html>\n<html lang=\"en\">\n<head>\n<meta charset=\"utf-8\">\n") +
         "<title>Kestrow: the room's results</title>\n<style>\n" + Style + "</style>\n</head>\n<body>\n" +
         "<h1>The room's results</h1>\n<h2>PCs</h2>\n" + PcTable(report) + "<h2>Outcomes</h2>\n" +
         OutcomeTable(report) + "<p>Messages missing: " + std::to_string(report.MissingMessages) + "</p>\n" +
         SilentPart(report) + UnreadPart(report) + "</body>\n</html>\n";
}
