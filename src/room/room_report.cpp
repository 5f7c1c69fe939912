/*
 * Turns the collector's files into a RoomReport and judges it as an exit code. BuildRoomReport
 * parses the lines and passes each message to Add, which files it under its PC's current run or
 * starts a new one. Once all files are read, ReportOf reduces a PC to its last run, and the totals
 * are taken from those reports. Message times are copied but not compared, so runs depend on the
 * files and lines coming in the order they were written.
 */
#include "room/room_report.h"

#include <algorithm>
#include <map>
#include <string_view>

#include "command_line_mode/outcome.h"

namespace {

// The order the counts are shown in.
constexpr Outcome OutcomeOrder[] = {Outcome::Read,
                                    Outcome::Switched,
                                    Outcome::NotSupported,
                                    Outcome::Refused,
                                    Outcome::NoSmartData,
                                    Outcome::Unchanged,
                                    Outcome::NotVerified,
                                    Outcome::NotFound,
                                    Outcome::NoAccess};

// One run as its messages arrive.
struct Run {
  PcFields Pc;
  std::string File, LastTime;
  int Total = 0;
  std::map<int, DriveFields> Drives;
  // Once set, the run takes no further message.
  std::optional<ClosingFields> Closing;

  // Whether message belongs to this run: it has not ended, the numbering
  // is its own, and the number is new.
  bool Takes(const RoomMessage& message) const {
    // With N=3, after 1/3 and 3/3 the run is closed, so a late 2/3 opens a new run. A closing
    // message needs no number check, because an open run has none yet.
    return !Closing && message.Total == Total && (message.Closing || Drives.count(message.Number) == 0);
  }
};

// A PC's runs, the last one at the back.
struct PcRuns {
  std::vector<Run> Runs;
};

// A later message that lacks a field must not wipe out what an earlier one of the same run told.
void Keep(std::string& known, const std::string& value) {
  if (!value.empty()) known = value;
}

void Add(PcRuns& pc, const RoomMessage& message, const std::string& file) {
  if (pc.Runs.empty() || !pc.Runs.back().Takes(message)) {
    // The new run takes its N from the message that opens it; Takes compares the following ones
    // with it.
    pc.Runs.emplace_back();
    pc.Runs.back().Total = message.Total;
  }
  Run& run = pc.Runs.back();
  Keep(run.Pc.Mac, message.Pc.Mac);
  Keep(run.Pc.Ip, message.Pc.Ip);
  Keep(run.Pc.DmiSerial, message.Pc.DmiSerial);
  Keep(run.Pc.DmiUuid, message.Pc.DmiUuid);
  run.File = file;
  run.LastTime = message.Time;
  if (message.Closing) {
    run.Closing = message.Closing;
  } else {
    // emplace would keep an older entry, but Takes has already made sure that the number is new.
    run.Drives.emplace(message.Number, message.Drive);
  }
}

PcReport ReportOf(const std::string& mac, const PcRuns& pc) {
  // There is a last run, as BuildRoomReport creates a PcRuns only to Add a message to it.
  const Run& run = pc.Runs.back();
  PcReport report;
  report.Mac = mac;
  report.Pc = run.Pc;
  report.File = run.File;
  report.LastTime = run.LastTime;
  report.Total = run.Total;
  // Number N is the closing message, so N=3 gives items 1 and 2, and N=1 gives none. A number that
  // did not arrive still gets its item, without a drive.
  for (int number = 1; number < run.Total; ++number) {
    auto found = run.Drives.find(number);
    report.Items.push_back(
        {number, found == run.Drives.end() ? std::nullopt : std::optional<DriveFields>(found->second)});
  }
  report.Closing = run.Closing;
  report.EarlierRuns = static_cast<int>(pc.Runs.size()) - 1;
  return report;
}

std::vector<OutcomeCount> CountOutcomes(const std::vector<PcReport>& pcs) {
  std::map<std::string, int> counts;
  for (const PcReport& pc : pcs)
    for (const RunItem& item : pc.Items)
      if (item.Drive) ++counts[item.Drive->Outcome];
  std::vector<OutcomeCount> ordered;
  // Known words are moved out of the map in display order; what remains are the other words, which
  // the map already holds sorted by name.
  for (Outcome outcome : OutcomeOrder) {
    auto found = counts.find(OutcomeWord(outcome));
    if (found == counts.end()) continue;
    ordered.push_back({found->first, found->second});
    counts.erase(found);
  }
  for (const auto& [word, drives] : counts) ordered.push_back({word, drives});
  return ordered;
}

// The lines of text without their line ends (a "\r" before "\n" too).
std::vector<std::string_view> Lines(std::string_view text) {
  std::vector<std::string_view> lines;
  // Empty lines are kept so that line numbers stay right. A last line without "\n" counts, and a
  // final "\n" adds no empty line after it.
  for (size_t start = 0; start < text.size();) {
    size_t end = text.find('\n', start);
    if (end == std::string_view::npos) end = text.size();
    std::string_view line = text.substr(start, end - start);
    if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
    lines.push_back(line);
    start = end + 1;
  }
  return lines;
}

}  // namespace

int PcReport::MissingMessages() const {
  const auto missing = [](const RunItem& item) { return !item.Drive; };
  // With N=3 and only 1/3 received, item 2 and the closing message make 2.
  return static_cast<int>(std::count_if(Items.begin(), Items.end(), missing)) + (Closing ? 0 : 1);
}

bool PcReport::WentWell() const {
  // The count must be tested first: only when it is 0 are Closing and each item's Drive sure to be
  // set for the dereferences here and below. A run with no drives passes on its exit code alone.
  if (MissingMessages() != 0 || !ClosingWentWell(*Closing)) return false;
  return std::all_of(
      Items.begin(), Items.end(), [](const RunItem& item) { return OutcomeWentWell(item.Drive->Outcome); });
}

bool OutcomeWentWell(const std::string& outcome) {
  for (Outcome known : OutcomeOrder)
    if (outcome == OutcomeWord(known)) return OutcomeExitCode(known) == ExitDone;
  // A word outside the known outcomes counts as not well.
  return false;
}

bool ClosingWentWell(const ClosingFields& closing) { return closing.ExitCode == ExitDone; }

RoomReport BuildRoomReport(const std::vector<LogFile>& files, const std::optional<std::vector<Lease>>& leases) {
  RoomReport report;
  // By MAC address; a message without one goes under its file's name,
  // after every address.
  std::map<std::pair<bool, std::string>, PcRuns> pcs;
  for (const LogFile& file : files) {
    int number = 0;
    for (std::string_view line : Lines(file.Text)) {
      // Counted before blank lines are skipped, so that an unread line is reported at its place in
      // the file.
      ++number;
      if (line.find_first_not_of(' ') == std::string_view::npos) continue;
      ParsedLine parsed = ParseRoomLine(line);
      if (!parsed.Message) {
        report.Unread.push_back({file.Name, number, parsed.Error});
        continue;
      }
      // Lower case brings differently written forms of one address under one key, also across
      // files.
      const std::string mac = LowerCaseMac(parsed.Message->Pc.Mac);
      Add(pcs[mac.empty() ? std::pair(true, file.Name) : std::pair(false, mac)], *parsed.Message, file.Name);
    }
  }
  for (const auto& [key, runs] : pcs) {
    report.Pcs.push_back(ReportOf(key.first ? std::string() : key.second, runs));
    report.MissingMessages += report.Pcs.back().MissingMessages();
  }
  report.Outcomes = CountOutcomes(report.Pcs);
  report.LeasesGiven = leases.has_value();
  if (leases) {
    // Only PCs filed under an address can match; the key holds it in lower case.
    for (const Lease& lease : *leases)
      if (pcs.count({false, lease.Mac}) == 0) report.Silent.push_back(lease);
    std::sort(report.Silent.begin(), report.Silent.end(), [](const Lease& a, const Lease& b) { return a.Mac < b.Mac; });
  }
  return report;
}

int RoomExitCode(const RoomReport& report) {
  // Missing things outrank bad results: a failed drive and a lost message together give
  // RoomSomethingMissing.
  if (report.Pcs.empty() || !report.Silent.empty() || report.MissingMessages != 0 || !report.Unread.empty())
    return RoomSomethingMissing;
  const auto wentWell = [](const PcReport& pc) { return pc.WentWell(); };
  return std::all_of(report.Pcs.begin(), report.Pcs.end(), wentWell) ? RoomAllWell : RoomNotAllWell;
}
