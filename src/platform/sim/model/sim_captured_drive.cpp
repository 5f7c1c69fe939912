/*
 * Turns a capture record into the bytes a simulated drive delivers, exchanging the bytes of its
 * text words and copying the sectors unchanged.
 */
#include "platform/sim/model/sim_captured_drive.h"

#include <algorithm>

namespace {

bool IsTextWord(int word) {
  for (const auto& range : IdentifyTextWordRanges) {
    if (word >= range[0] && word <= range[1]) return true;
  }
  return false;
}

std::array<uint8_t, 512> Sector(const Block512& block) {
  std::array<uint8_t, 512> sector{};
  std::copy(std::begin(block.Bytes), std::end(block.Bytes), sector.begin());
  return sector;
}

}  // namespace

bool SimRecordHoldsDrive(const DriveRecordLayout& record) {
  return std::any_of(
      std::begin(record.Identify.Bytes), std::end(record.Identify.Bytes), [](uint8_t b) { return b != 0; });
}

SimDriveData SimDriveDataOf(const DriveRecordLayout& record) {
  SimDriveData data;
  for (int w = 0; w < 256; ++w) {
    const uint16_t stored = record.Identify.Word(w);
    // The shift runs in int and the cast drops the excess: a stored 5453h becomes 545354h, then
    // 5354h. Numeric words must keep their order.
    data.Identify[w] = IsTextWord(w) ? static_cast<uint16_t>(stored << 8 | stored >> 8) : stored;
  }
  data.Thresholds = Sector(record.Thresholds);
  data.SmartData = Sector(record.SmartData);
  return data;
}
