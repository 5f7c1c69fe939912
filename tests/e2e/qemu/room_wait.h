#pragma once
// The wait for a room of PCs that each send their drives' syslog messages
// and then power off: done once every PC has sent its share; failed as
// soon as a PC is off short of it (a room that sends nothing fails when its
// first PC goes off, not when the boot time has run out), or when the time
// runs out.
#include <functional>
#include <string>
#include <vector>

#include "syslog_listener.h"

struct RoomPc {
  std::string Mac;                // its messages carry "mac=MAC "
  std::function<bool()> Running;  // whether its QEMU still runs
};

// How many of the messages received came from the PC with mac.
size_t MessagesFrom(const SyslogListener& collector, const std::string& mac);

// Empty when every PC of room sent perPc messages within seconds; else why
// not: "PC 2 went off after sending 1 of 2 messages", or "the collector
// received 3 of 6 messages within the boot time".
std::string WaitForRoom(SyslogListener& collector, const std::vector<RoomPc>& room, size_t perPc, double seconds);
