/*
 * Turns a drive's "capture" key into the bytes of one record of a capture file, in two steps.
 * ParseDriveCapture checks the JSON and fills a DriveCapture without opening the capture file;
 * ReadDriveCapture then reads that file, picks the record and converts it to SimDriveData. Both
 * return nullopt on success and otherwise a Problem with its place in the machine file, and data
 * is written only when every check has passed.
 */
#include "platform/sim/machine_file/machine_file_capture_key.h"

#include <filesystem>
#include <vector>

#include "platform/outside_text.h"
#include "platform/sim/machine_file/capture_file.h"
#include "platform/sim/model/sim_captured_drive.h"

using nlohmann::json;

namespace machine_file {

namespace {

// What a captured record holds itself: the texts, word 47, and the auto
// off-line capability and state (data bytes 367 and 362).
const char* const KeysTheRecordHolds[] = {"model", "serial", "firmware", "word47", "auto_offline"};

}  // namespace

std::optional<Problem> ParseDriveCapture(const json& drive, const std::string& place, DriveCapture& capture) {
  for (const char* key : KeysTheRecordHolds) {
    if (drive.contains(key)) {
      return Problem{Join(place, key), "is given beside \"capture\", whose record holds it; remove one of the two"};
    }
  }
  const std::string at = Join(place, "capture");
  // at() throws when the key is missing, so the caller must have found "capture" in drive before
  // it calls this.
  const json& value = drive.at("capture");
  if (auto p = ExpectObject(value, at)) return p;
  if (auto p = CheckKeys(value, at, {"file", "record"})) return p;
  const std::string fileAt = Join(at, "file");
  if (!value.contains("file"))
    return Problem{fileAt, "is missing; give the capture file's path, taken from the machine file's folder"};
  const json& file = value.at("file");
  if (!file.is_string() || file.get<std::string>().empty())
    return Problem{fileAt, "must be a JSON string that names the capture file"};
  capture.File = file.get<std::string>();
  // Clears what the caller's capture may still hold, so that a left-out "record" makes
  // ReadDriveCapture fall back to the base port.
  capture.Record.reset();
  if (value.contains("record")) {
    uint64_t n = 0;
    if (auto p = ParseNumber(value.at("record"), Join(at, "record"), 0, 0xFFFF, n)) return p;
    capture.Record = static_cast<uint16_t>(n);
  }
  return std::nullopt;
}

std::optional<Problem> ReadDriveCapture(const DriveCapture& capture, const std::string& capturePlace,
                                        const std::string& folder, uint16_t base, SimDriveData& data) {
  const std::string fileAt = Join(capturePlace, "file");
  // An absolute File replaces folder altogether, as the / of std::filesystem::path does.
  const std::string path = (std::filesystem::path(folder) / capture.File).string();
  std::vector<DriveRecordLayout> records;
  std::string error;
  if (!ReadCaptureFile(path, records, error)) return Problem{fileAt, QuotedText(capture.File) + ": " + error};

  // The base port itself is the index: a channel at 1F0h takes record 496 when none is named.
  const uint16_t record = capture.Record.value_or(base);
  // Without a "record" key there is nothing more exact to point at, so the problem stands at
  // "capture" itself.
  const std::string recordAt = capture.Record ? Join(capturePlace, "record") : capturePlace;
  const std::string which = capture.Record ? "record " + std::to_string(record)
                                           : "record " + std::to_string(record) + " (" + Hex(record) +
                                                 ", the channel's base port, as \"record\" is left out)";
  // Must come before records[record] is read. With 496 records, 0 to 495, the default of a channel
  // at 1F0h is just out of range. The empty file has its own text because size() - 1 would wrap
  // around.
  if (record >= records.size()) {
    const std::string range = records.empty()
                                  ? "no record"
                                  : CaptureRecordsText(records.size()) + ", 0 to " + std::to_string(records.size() - 1);
    return Problem{recordAt, which + " lies beyond the end of " + QuotedText(capture.File) + ", which holds " + range};
  }
  if (!SimRecordHoldsDrive(records[record])) {
    return Problem{recordAt,
                   "record " + std::to_string(record) +
                       " holds no drive (its IDENTIFY data are all zeros); name a record that kestrow-capture listed"};
  }
  data = SimDriveDataOf(records[record]);
  return std::nullopt;
}

}  // namespace machine_file
