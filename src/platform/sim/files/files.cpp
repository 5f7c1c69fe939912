// The files service of the simulated PC, served from Machine.Files.
#include "platform/files.h"

#include <algorithm>

#include "platform/sim/model/sim_machine.h"

namespace {

constexpr uint16_t DosFileNotFound = 2;
constexpr uint16_t DosAccessDenied = 5;
constexpr uint16_t DosInvalidHandle = 6;

// Logs the call and hands result back, so a service can log and answer in one return statement;
// failed calls are logged too.
uint16_t Note(SimFileOp op, const std::string& name, uint32_t value, uint32_t got, uint16_t result) {
  Machine.Files.Calls.push_back(SimFileCall{op, name, value, got, result});
  return result;
}

// The open file behind a handle and its SimFile, or nulls for a bad handle.
struct Opened {
  SimOpenFile* Open = nullptr;
  SimFile* File = nullptr;
};

// The SimFile is looked up by name on each call, so a file erased while open gives nulls instead
// of a stale pointer. Both pointers are set or neither is, so callers test Open alone.
Opened Find(FileHandle handle) {
  auto it = Machine.Files.Open.find(handle);
  if (it == Machine.Files.Open.end()) return {};
  auto file = Machine.Files.Files.find(it->second.Name);
  if (file == Machine.Files.Files.end()) return {};  // removed by the test while open
  return {&it->second, &file->second};
}

}  // namespace

uint16_t FileOpenReadWrite(const char* name, FileHandle& handle) {
  std::string key = name;
  auto it = Machine.Files.Files.find(key);
  uint16_t result = 0;
  // A missing file is told before an injected OpenError, and that before the read-only or
  // directory refusal. handle is written only on success.
  if (it == Machine.Files.Files.end()) {
    result = DosFileNotFound;
  } else if (it->second.OpenError != 0) {
    result = it->second.OpenError;
  } else if (it->second.ReadOnly || it->second.Directory) {
    result = DosAccessDenied;
  } else {
    // A close does not give its number back, so the next open gets a new one. Opening one file
    // twice gives two handles with separate positions.
    handle = Machine.Files.NextHandle++;
    Machine.Files.Open[handle] = SimOpenFile{key, 0};
  }
  return Note(SimFileOp::Open, key, 0, 0, result);
}

uint16_t FileSize(FileHandle handle, uint32_t& sizeBytes) {
  Opened f = Find(handle);
  if (!f.Open) return Note(SimFileOp::Size, "", 0, 0, DosInvalidHandle);
  if (f.File->SizeError != 0) return Note(SimFileOp::Size, f.Open->Name, 0, 0, f.File->SizeError);
  sizeBytes = f.File->SizeBytes();
  return Note(SimFileOp::Size, f.Open->Name, sizeBytes, 0, 0);
}

uint16_t FileSeek(FileHandle handle, uint32_t offsetBytes) {
  Opened f = Find(handle);
  if (!f.Open) return Note(SimFileOp::Seek, "", offsetBytes, 0, DosInvalidHandle);
  if (f.File->SeekError != 0) return Note(SimFileOp::Seek, f.Open->Name, offsetBytes, 0, f.File->SeekError);
  // An offset past the end is accepted; a read from there succeeds with 0 bytes.
  f.Open->Position = offsetBytes;
  return Note(SimFileOp::Seek, f.Open->Name, offsetBytes, 0, 0);
}

uint16_t FileRead(FileHandle handle, void* buffer, uint16_t countBytes, uint16_t& gotBytes) {
  Opened f = Find(handle);
  if (!f.Open) return Note(SimFileOp::Read, "", countBytes, 0, DosInvalidHandle);
  if (f.File->ReadError != 0) return Note(SimFileOp::Read, f.Open->Name, countBytes, 0, f.File->ReadError);
  uint64_t size = f.File->SizeBytes();
  uint64_t from = f.Open->Position;
  // Asking 512 bytes at position 1000 of a 1200-byte file gives 200. The test of from against size
  // keeps the subtraction from wrapping.
  uint64_t got = from >= size ? 0 : std::min<uint64_t>(countBytes, size - from);
  auto* out = static_cast<uint8_t*>(buffer);
  for (uint64_t i = 0; i < got; ++i) {
    uint64_t at = from + i;
    // A position inside the size but past Bytes lies in the zero tail.
    out[i] = at < f.File->Bytes.size() ? f.File->Bytes[at] : 0;
  }
  f.Open->Position = static_cast<uint32_t>(from + got);
  gotBytes = static_cast<uint16_t>(got);
  return Note(SimFileOp::Read, f.Open->Name, countBytes, static_cast<uint32_t>(got), 0);
}

uint16_t FileClose(FileHandle handle) {
  // Find is not used here, so a handle whose file the test has removed can still be closed.
  auto it = Machine.Files.Open.find(handle);
  if (it == Machine.Files.Open.end()) return Note(SimFileOp::Close, "", 0, 0, DosInvalidHandle);
  // Copied because the erase below destroys the entry that holds the name, and the log still needs
  // it.
  std::string name = it->second.Name;
  auto file = Machine.Files.Files.find(name);
  if (file != Machine.Files.Files.end() && file->second.CloseError != 0)
    return Note(SimFileOp::Close, name, 0, 0, file->second.CloseError);
  Machine.Files.Open.erase(it);
  return Note(SimFileOp::Close, name, 0, 0, 0);
}
