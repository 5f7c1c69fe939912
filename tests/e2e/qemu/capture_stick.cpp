/*
 * Writes a partition table into an image file, then has mkfs.vfat format the space behind it; both
 * steps and the mtools name share PartitionStart.
 */
#include "capture_stick.h"

#include <cstdint>
#include <fstream>

#include "guest.h"

namespace {

constexpr uint32_t StickSectors = 64 * 1024;  // 32 MiB
constexpr uint32_t PartitionStart = 2048;     // 1 MiB in, as partitioning tools put it

}  // namespace

bool MakeCaptureStick(const std::string& path, std::string& error) {
  {
    // The inner block closes the file, so the table and full length are written out before
    // mkfs.vfat opens it.
    std::ofstream stick(path, std::ios::binary | std::ios::trunc);
    unsigned char mbr[512] = {};
    unsigned char* entry = mbr + 446;
    entry[4] = 0x0E;  // FAT16, LBA
    uint32_t fields[2] = {PartitionStart, StickSectors - PartitionStart};
    // Little-endian start and length: 2048 is stored as 00 08 00 00.
    for (int f = 0; f < 2; ++f)
      for (int b = 0; b < 4; ++b) entry[8 + 4 * f + b] = static_cast<unsigned char>(fields[f] >> (8 * b));
    mbr[510] = 0x55;
    mbr[511] = 0xAA;
    stick.write(reinterpret_cast<const char*>(mbr), sizeof mbr);
    stick.seekp(static_cast<std::streamoff>(StickSectors) * 512 - 1);
    stick.put('\0');
  }
  std::string out;
  // The offset counts sectors, the size 1 KiB blocks: 63488 sectors make 31744.
  if (RunProgram({"mkfs.vfat",
                  "-F",
                  "16",
                  "-n",
                  "KESTROW",
                  "--offset",
                  std::to_string(PartitionStart),
                  path,
                  std::to_string((StickSectors - PartitionStart) / 2)},
                 &out) != 0) {
    error = "mkfs.vfat failed (install dosfstools):\n" + out;
    return false;
  }
  return true;
}

// mtools wants bytes: 2048 * 512 gives @@1048576.
std::string StickPartition(const std::string& path) { return path + "@@" + std::to_string(PartitionStart * 512); }
