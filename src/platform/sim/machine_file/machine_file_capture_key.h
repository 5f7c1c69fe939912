#pragma once
// A drive of a machine file that takes its bytes from a capture file:
//
//   { "unit": 0, "capture": { "file": "QUINDAX.IDE", "record": 496 } }
//
// "file" is relative to the machine file's folder; "record" defaults to
// the channel's base port, where kestrow-capture puts a channel's drive.
#include <cstdint>
#include <optional>
#include <string>

#include "platform/sim/machine_file/machine_file_values.h"
#include "platform/sim/model/sim_drive.h"

namespace machine_file {

struct DriveCapture {
  std::string File;                // as the machine file gives it
  std::optional<uint16_t> Record;  // absent: the channel's base port
};

// The drive's "capture" key, drive being the drive's object at place. The
// keys whose values a captured record holds itself are an error beside it.
std::optional<Problem> ParseDriveCapture(const nlohmann::json& drive, const std::string& place, DriveCapture& capture);

// The bytes of the record that capture names, for a drive on the channel at
// base; folder is the machine file's (empty: the current one). The problem
// stands at capturePlace ("channels[0].drives[0].capture") or below it.
std::optional<Problem> ReadDriveCapture(const DriveCapture& capture, const std::string& capturePlace,
                                        const std::string& folder, uint16_t base, SimDriveData& data);

}  // namespace machine_file
