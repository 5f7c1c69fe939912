#pragma once
// Every port access of the simulated PC, in order.
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

enum class PortDirection : uint8_t { Read, Write };

struct PortAccess {
  PortDirection Direction = PortDirection::Read;
  uint8_t Width = 8;  // 8 or 16 bits
  uint16_t Port = 0;
  uint16_t Value = 0;
  uint32_t Tick = 0;  // the tick count when the access happened
};

// The program's check that a block is still free as a command to it begins: it came just
// before Accesses[BeforeAccess].
struct PortCommandStart {
  uint16_t BasePort = 0;
  size_t BeforeAccess = 0;
};

struct PortLog {
  bool Record = true;  // keep Accesses (kestrow-sim without --port-log does not)
  std::vector<PortAccess> Accesses;
  std::vector<PortCommandStart> CommandStarts;  // kept with Accesses
  std::function<void(const PortAccess&)> Sink;  // sees every access, e.g. --port-log
};

// One access as one line of kestrow-sim's --port-log, e.g. `W 01F6 A0 1042`,
// `R 01F7 58 1042`, `R16 01F0 4D51 1043`.
std::string FormatPortAccess(const PortAccess& access);
// One access with its register named, for test messages: `W 1F6 Device/Head A0`.
std::string DescribePortAccess(const PortAccess& access);
// Accesses [from, end) described one a line, each with its index and tick.
std::string DescribePortLog(const std::vector<PortAccess>& accesses, size_t from = 0);
