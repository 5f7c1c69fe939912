#pragma once
// The commands a simulated drive took (SimDrive::Commands), spelt as the
// ATA standard gives them: the command byte and, for SMART, the subcommand.
#include <cstdio>
#include <ostream>
#include <vector>

#include "platform/sim/model/sim_drive.h"

using DriveCommands = std::vector<SimTakenCommand>;

namespace taken {
constexpr SimTakenCommand Identify{0xEC, 0x00};        // IDENTIFY DEVICE
constexpr SimTakenCommand SmartEnable{0xB0, 0xD8};     // SMART ENABLE OPERATIONS
constexpr SimTakenCommand ReadThresholds{0xB0, 0xD1};  // SMART READ ATTRIBUTE THRESHOLDS
constexpr SimTakenCommand ReadData{0xB0, 0xD0};        // SMART READ DATA
constexpr SimTakenCommand AutoOffline{0xB0, 0xDB};     // SMART ENABLE/DISABLE AUTOMATIC OFF-LINE
}  // namespace taken

// The lists one after the other.
inline DriveCommands Then(DriveCommands first, const DriveCommands& next) {
  first.insert(first.end(), next.begin(), next.end());
  return first;
}

// "ECh", "B0h/D8h" in failure messages.
inline void PrintTo(const SimTakenCommand& c, std::ostream* out) {
  char text[16];
  if (c.Command == 0xB0) {
    std::snprintf(text, sizeof text, "%02Xh/%02Xh", c.Command, c.Subcommand);
  } else {
    std::snprintf(text, sizeof text, "%02Xh", c.Command);
  }
  *out << text;
}
