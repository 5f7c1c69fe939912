// ReplayLoad over files of any content and size, with any selector, and now
// and then a failing file operation. The record must come out as the file's
// bytes at the selector's record, all zeros, or unchanged, as the file's
// size says; a failing operation must end the program with its code.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "ata/drive_record.h"
#include "ata/replay.h"
#include "ata/replay_mode.h"
#include "platform/sim/model/sim_machine.h"

namespace {

constexpr uint32_t Record = 1651;

void Require(bool condition) {
  if (!condition) std::abort();
}

uint8_t FileByte(const SimFile& f, uint64_t at) { return at < f.Bytes.size() ? f.Bytes[at] : 0; }

}  // namespace

// Input: selector (2 bytes); the zero bytes after the contents as a number
// of records (17 bits, up to twice the most a file may hold, from bytes 2, 3
// and bit 0 of 5) plus, when byte 4 is 128 or more, byte 4 - 128 bytes; an
// injected failure (byte 6: 1 size, 2 seek, 3 read, 4 close, else none) and
// its code (byte 7); then the file's contents.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 8) return 0;
  const uint16_t selector = static_cast<uint16_t>(data[0] | data[1] << 8);
  const uint32_t tailRecords = uint32_t{data[2]} | uint32_t{data[3]} << 8 | uint32_t{data[5] & 1u} << 16;
  uint64_t tail = uint64_t{tailRecords} * Record + (data[4] >= 128 ? data[4] - 128 : 0);
  const int failure = data[6] % 8;
  const uint16_t code = static_cast<uint16_t>(data[7] == 0 ? 100 : data[7]);
  data += 8;
  size -= 8;
  if (size > 65536) return 0;

  SimReset();
  SimFile& file = Machine.Files.Files[ReplayFileName];
  file.Bytes.assign(data, data + size);
  file.ZeroTailBytes = static_cast<uint32_t>(tail);
  if (failure == 1) file.SizeError = code;
  if (failure == 2) file.SeekError = code;
  if (failure == 3) file.ReadError = code;
  if (failure == 4) file.CloseError = code;

  std::memset(&DriveRecord, 0xA5, sizeof DriveRecord);
  const std::vector<uint8_t> before(reinterpret_cast<uint8_t*>(&DriveRecord),
                                    reinterpret_cast<uint8_t*>(&DriveRecord) + Record);
  const uint64_t fileSize = uint64_t{size} + tail;
  const bool whole = fileSize % Record == 0 && fileSize / Record <= ReplayMaxRecords;
  const uint32_t count = whole ? static_cast<uint32_t>(fileSize / Record) : 0;

  // Which failure is met first, if any: the size query always runs; the seek
  // and the read only for a file of whole records; the close always.
  const bool fatal = failure == 1 || failure == 4 || (whole && (failure == 2 || failure == 3));

  bool result = false;
  try {
    result = ReplayLoad(selector);
  } catch (const SimProgramExit& exit) {
    Require(fatal);
    Require(exit.Code == static_cast<uint8_t>(code));
    return 0;
  }
  Require(!fatal);
  Require(ReplayRecordCount == count);
  Require(Machine.Files.Open.empty());

  const auto* now = reinterpret_cast<const uint8_t*>(&DriveRecord);
  if (!whole) {
    Require(!result);
    Require(std::memcmp(now, before.data(), Record) == 0);
  } else if (selector < count) {
    Require(result);
    const uint64_t offset = uint64_t{selector} * Record;
    for (uint32_t i = 0; i < Record; ++i) Require(now[i] == FileByte(file, offset + i));
  } else {
    Require(!result);
    for (uint32_t i = 0; i < Record; ++i) Require(now[i] == 0);
  }
  return 0;
}
