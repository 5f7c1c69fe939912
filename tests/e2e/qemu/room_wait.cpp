#include "room_wait.h"

#include <algorithm>

namespace {

// How long the messages a PC sent just before it went off may still be on
// their way, through QEMU's user network.
constexpr double InFlightSeconds = 1;
// How often the PCs are looked at while the messages come.
constexpr double LookSeconds = 1;

}  // namespace

size_t MessagesFrom(const SyslogListener& collector, const std::string& mac) {
  const std::string mark = "mac=" + mac + " ";
  return size_t(std::count_if(collector.Received().begin(), collector.Received().end(), [&](const SyslogDatagram& d) {
    return d.Bytes.find(mark) != std::string::npos;
  }));
}

std::string WaitForRoom(SyslogListener& collector, const std::vector<RoomPc>& room, size_t perPc, double seconds) {
  const size_t all = room.size() * perPc;
  const double end = SteadySeconds() + seconds;
  while (!collector.WaitFor(all, LookSeconds)) {
    for (size_t pc = 0; pc < room.size(); ++pc) {
      if (room[pc].Running() || MessagesFrom(collector, room[pc].Mac) >= perPc) continue;
      collector.WaitFor(all, InFlightSeconds);
      const size_t sent = MessagesFrom(collector, room[pc].Mac);
      if (sent < perPc)
        return "PC " + std::to_string(pc + 1) + " went off after sending " + std::to_string(sent) + " of " +
               std::to_string(perPc) + " messages";
    }
    if (SteadySeconds() >= end)
      return "the collector received " + std::to_string(collector.Received().size()) + " of " + std::to_string(all) +
             " messages within the boot time";
  }
  return "";
}
