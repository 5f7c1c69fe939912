#pragma once
// Files, DOS style: every call answers 0 for success or a DOS error code
// (2 file not found, 3 path not found, 4 too many open files, 5 access
// denied, 6 invalid handle, 100 disk read error, 101 disk write error, ...).
#include <cstdint>

using FileHandle = int;

// Opens an existing file by name for reading and writing.
uint16_t FileOpenReadWrite(const char* name, FileHandle& handle);
uint16_t FileSize(FileHandle handle, uint32_t& sizeBytes);
// Sets the position to a byte offset from the start; beyond the end is allowed.
uint16_t FileSeek(FileHandle handle, uint32_t offsetBytes);
// Reads up to countBytes; a short read (fewer bytes, or none) is no error.
uint16_t FileRead(FileHandle handle, void* buffer, uint16_t countBytes, uint16_t& gotBytes);
uint16_t FileClose(FileHandle handle);
