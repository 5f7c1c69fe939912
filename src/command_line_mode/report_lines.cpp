#include "command_line_mode/report_lines.h"

#include <cstdio>
#include <string_view>

namespace {

// A DMI string is written up to this many bytes: enough for any serial
// number or UUID, and a firmware's longer text cannot swell every message.
constexpr size_t DmiTextBytes = 64;

// The kernel's disks as the document names them.
constexpr std::string_view KernelDiskPrefix = "/dev/";

// JSON's escapes: a double quote or a backslash after a backslash, every
// control byte and DEL as \u00hh.
std::string Escaped(std::string_view text) {
  std::string out;
  for (const char c : text) {
    const auto byte = static_cast<unsigned char>(c);
    if (c == '"' || c == '\\') {
      out += '\\';
      out += c;
    } else if (byte < 0x20 || byte == 0x7F) {
      char escape[8];
      std::snprintf(escape, sizeof escape, "\\u%04x", byte);
      out += escape;
    } else {
      out += c;
    }
  }
  return out;
}

// Built by appending: GCC 12's restrict check, in a Release build, takes
// "literal" + a temporary string for an overlapping copy.
std::string Quoted(std::string_view text) {
  std::string out = "\"";
  out.append(Escaped(text)).append("\"");
  return out;
}

// A MAC or IP address stands as it is when it is written as addresses are;
// anything else in quotes, so that it cannot forge a field.
std::string AddressValue(std::string_view text) {
  for (const char c : text) {
    const bool addressCharacter =
        (c >= '0' && c <= '9') || (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || c == '.' || c == ':' || c == '-';
    if (!addressCharacter) return Quoted(text);
  }
  return std::string(text);
}

const char* StateWord(bool enabled) { return enabled ? "enabled" : "disabled"; }

// "mac=... ip=... dmi_serial="..." dmi_uuid="..."", the empty ones left out.
std::string PcPrefix(const PcFields& pc) {
  std::vector<std::string> fields;
  if (!pc.Mac.empty()) fields.push_back("mac=" + AddressValue(pc.Mac));
  if (!pc.Ip.empty()) fields.push_back("ip=" + AddressValue(pc.Ip));
  if (!pc.DmiSerial.empty())
    fields.push_back("dmi_serial=" + Quoted(std::string_view(pc.DmiSerial).substr(0, DmiTextBytes)));
  if (!pc.DmiUuid.empty()) fields.push_back("dmi_uuid=" + Quoted(std::string_view(pc.DmiUuid).substr(0, DmiTextBytes)));
  std::string out;
  for (const std::string& field : fields) out += (out.empty() ? "" : " ") + field;
  return out;
}

// Short enough for 80 columns with most drives' texts; the dialogue's
// message for the outcome is in the document.
std::string SummaryLine(const DriveFacts& drive) {
  std::string line = Escaped(drive.Address);
  if (!drive.Model.empty())
    line.append(" ").append(Escaped(drive.Model)).append(" (").append(Escaped(drive.Serial)).append(")");
  line.append(": ").append(Escaped(drive.Outcome));
  std::string states;
  if (drive.Enabled)
    states =
        std::string(StateWord(*drive.Enabled)) + (drive.Supported.value_or(false) ? ", can switch" : ", cannot switch");
  if (drive.EnabledBefore) states = std::string("was ") + StateWord(*drive.EnabledBefore);
  if (drive.EnabledAfter) states += std::string(", now ") + StateWord(*drive.EnabledAfter);
  if (!states.empty()) line.append(" (").append(states).append(")");
  return line;
}

// "msg=n/N" after the PC's fields.
std::string NumberedStart(const std::string& pcPrefix, size_t n, size_t total) {
  std::string line = pcPrefix;
  if (!line.empty()) line += ' ';
  return line + "msg=" + std::to_string(n) + "/" + std::to_string(total) + " ";
}

std::string MessageLine(const std::string& start, const DriveFacts& drive) {
  std::string line = start;
  line += "drive=" + Escaped(drive.Address);
  if (!drive.Model.empty()) line += " model=" + Quoted(drive.Model);
  if (!drive.Serial.empty()) line += " serial=" + Quoted(drive.Serial);
  if (drive.EnabledBefore) line += std::string(" before=") + StateWord(*drive.EnabledBefore);
  if (drive.EnabledAfter) line += std::string(" after=") + StateWord(*drive.EnabledAfter);
  if (drive.Enabled) line += std::string(" state=") + StateWord(*drive.Enabled);
  return line + " outcome=" + Escaped(drive.Outcome);
}

// A drive the command reached beyond its IDENTIFY, whatever came of it.
bool WorkedOn(const DriveFacts& drive) { return drive.Outcome != "not-found" && drive.Outcome != "no-access"; }

// The run's end: how many drives it listed (identified) and worked on, its
// exit code, and what it could not reach.
std::string ClosingLine(const std::string& start, const RunFacts& run) {
  size_t listed = 0, worked = 0;
  for (const DriveFacts& drive : run.Drives) {
    if (!drive.Model.empty()) ++listed;
    if (WorkedOn(drive)) ++worked;
  }
  std::string line = start + "run=end listed=" + std::to_string(listed) + " worked=" + std::to_string(worked);
  if (run.ExitCode) line += " exit=" + std::to_string(*run.ExitCode);
  std::string unreached;
  for (const std::string& text : run.NotReached) unreached += (unreached.empty() ? "" : "; ") + text;
  if (!unreached.empty()) line += " unreached=" + Quoted(unreached);
  return line;
}

}  // namespace

std::vector<std::string> ReportLines(ReportLineForm form, const PcFields& pc, const RunFacts& run) {
  std::vector<std::string> lines;
  const std::string pcPrefix = PcPrefix(pc);
  const size_t total = run.Drives.size() + 1;
  for (const DriveFacts& drive : run.Drives) {
    switch (form) {
      case ReportLineForm::Summary: lines.push_back(SummaryLine(drive)); break;
      case ReportLineForm::Message:
        lines.push_back(MessageLine(NumberedStart(pcPrefix, lines.size() + 1, total), drive));
        break;
      case ReportLineForm::KernelDisks:
        if (drive.Address.rfind(KernelDiskPrefix, 0) == 0)
          lines.push_back(drive.Address.substr(KernelDiskPrefix.size()));
        break;
    }
  }
  if (form == ReportLineForm::Message) lines.push_back(ClosingLine(NumberedStart(pcPrefix, total, total), run));
  return lines;
}
