#pragma once
// Replay files built by the tests: records with bytes that tell them apart.
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "ata/drive_record.h"
#include "ata/replay_mode.h"
#include "platform/sim/model/sim_machine.h"

constexpr uint32_t RecordBytes = 1651;

// Record number k of a test file: every byte a function of k and of its
// place, BasePort and Unit of a drive on a made-up port, first words of the
// blocks non-zero.
inline std::vector<uint8_t> TestRecord(uint32_t k) {
  std::vector<uint8_t> r(RecordBytes);
  for (uint32_t i = 0; i < RecordBytes; ++i) r[i] = static_cast<uint8_t>((i * 31 + k * 7 + 1) ^ (k >> 8));
  r[2] = static_cast<uint8_t>(0x40 + k);  // BasePort
  r[3] = static_cast<uint8_t>(0x10 + (k >> 8));
  r[4] = static_cast<uint8_t>(k & 1);  // Unit
  return r;
}

inline std::vector<uint8_t> TestFile(uint32_t records) {
  std::vector<uint8_t> file;
  file.reserve(records * RecordBytes);
  for (uint32_t k = 0; k < records; ++k) {
    std::vector<uint8_t> r = TestRecord(k);
    file.insert(file.end(), r.begin(), r.end());
  }
  return file;
}

// Puts a replay file into the current directory of the simulated PC.
inline SimFile& PutReplayFile(std::vector<uint8_t> bytes, uint32_t zeroTailBytes = 0) {
  SimFile& f = Machine.Files.Files[ReplayFileName];
  f = SimFile{};
  f.Bytes = std::move(bytes);
  f.ZeroTailBytes = zeroTailBytes;
  return f;
}

inline std::vector<uint8_t> RecordNow() {
  const auto* p = reinterpret_cast<const uint8_t*>(&DriveRecord);
  return std::vector<uint8_t>(p, p + RecordBytes);
}

inline void SetRecord(const std::vector<uint8_t>& bytes) { std::memcpy(&DriveRecord, bytes.data(), RecordBytes); }

// A DriveRecord that no file holds: every byte 5Ah.
inline std::vector<uint8_t> MarkerRecord() { return std::vector<uint8_t>(RecordBytes, 0x5A); }
