#pragma once
// Simulated files: held in memory by name, with failures a test injects.
// The program only ever opens, sizes, positions, reads and closes them; no
// call writes to a file.
#include <cstdint>
#include <map>
#include <string>
#include <vector>

struct SimFile {
  std::vector<uint8_t> Bytes;
  // Zero bytes that follow Bytes: a large file without the memory it takes.
  uint32_t ZeroTailBytes = 0;
  bool ReadOnly = false;   // cannot be opened for reading and writing: DOS error 5
  bool Directory = false;  // a directory of that name: DOS error 5
  // DOS error codes that every call of that kind on this file answers
  // (0: the call works). A failed close leaves the handle open.
  uint16_t OpenError = 0;
  uint16_t SizeError = 0;
  uint16_t SeekError = 0;
  uint16_t ReadError = 0;
  uint16_t CloseError = 0;

  uint32_t SizeBytes() const { return static_cast<uint32_t>(Bytes.size()) + ZeroTailBytes; }
};

enum class SimFileOp : uint8_t { Open, Size, Seek, Read, Close };

// One call of the files service, as the program made it.
struct SimFileCall {
  SimFileOp Op;
  std::string Name;     // the file's name (for a bad handle: empty)
  uint32_t Value = 0;   // Seek: the offset; Read: the count asked; Size: the size answered
  uint32_t Got = 0;     // Read: the bytes that came
  uint16_t Result = 0;  // the DOS code the call answered
};

struct SimOpenFile {
  std::string Name;
  uint32_t Position = 0;
};

struct SimFiles {
  std::map<std::string, SimFile> Files;  // by name, exactly as the program names it
  std::map<int, SimOpenFile> Open;       // handles in use
  int NextHandle = 5;                    // DOS hands out 5 upwards after the standard handles
  std::vector<SimFileCall> Calls;        // every call, in order
};
