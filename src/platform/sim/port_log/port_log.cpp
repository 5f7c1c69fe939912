/*
 * Turns recorded port accesses into text, either as a compact line ending in the tick or as a
 * description naming the register. The log text joins the descriptions, one line per access,
 * adding index and tick.
 */
#include "platform/sim/port_log/port_log.h"

#include <cstdio>

#include "platform/sim/model/sim_channels.h"

namespace {

constexpr const char* ReadNames[8] = {
    "Data", "Error", "Sector Count", "Sector Number", "Cylinder Low", "Cylinder High", "Device/Head", "Status"};
constexpr const char* WriteNames[8] = {
    "Data", "Features", "Sector Count", "Sector Number", "Cylinder Low", "Cylinder High", "Device/Head", "Command"};

// The register a port is, from the channels of the machine and the usual
// places of the legacy channels and the ISA one at 100h.
std::string RegisterName(const PortAccess& a) {
  const bool read = a.Direction == PortDirection::Read;
  const SimPortPlace place = SimPortPlaceOf(a.Port);
  switch (place.Kind) {
    // Direction picks the table because one offset can be two registers: 7 is Status when read,
    // Command when written.
    case SimPortKind::CommandBlock: return (read ? ReadNames : WriteNames)[place.Offset];
    case SimPortKind::ControlBlock:
      // Tested before the direction, so reads and writes here share one name.
      if (place.Offset == 1) return "Drive Address";
      return read ? "Alternate Status" : "Device Control";
    case SimPortKind::None: break;
  }
  return "?";
}

const char* Direction(const PortAccess& a) {
  if (a.Direction == PortDirection::Write) return a.Width == 16 ? "W16" : "W";
  return a.Width == 16 ? "R16" : "R";
}

std::string Value(const PortAccess& a) {
  char text[8];
  std::snprintf(text, sizeof text, a.Width == 16 ? "%04X" : "%02X", a.Value);
  return text;
}

}  // namespace

std::string FormatPortAccess(const PortAccess& a) {
  char text[48];
  // An 8-bit read of 50h from port 1F7h at tick 1234 gives "R 01F7 50 1234".
  std::snprintf(text, sizeof text, "%s %04X %s %u", Direction(a), a.Port, Value(a).c_str(), a.Tick);
  return text;
}

std::string DescribePortAccess(const PortAccess& a) {
  char port[8];
  std::snprintf(port, sizeof port, "%X", a.Port);
  return std::string(Direction(a)) + " " + port + " " + RegisterName(a) + " " + Value(a);
}

std::string DescribePortLog(const std::vector<PortAccess>& accesses, size_t from) {
  std::string text;
  for (size_t i = from; i < accesses.size(); ++i) {
    char head[32];
    // The index counts from the start of the whole log, so with from = 3 the first line is
    // numbered 3.
    std::snprintf(head, sizeof head, "%5zu  ", i);
    text += head + DescribePortAccess(accesses[i]) + "  (tick " + std::to_string(accesses[i].Tick) + ")\n";
  }
  return text;
}
