#pragma once
// A machine file's bytes, read whole: only from a regular file and only up
// to a size a machine file can sensibly have, so that a device, a pipe or a
// huge file is refused at once instead of read without end.
#include <cstddef>
#include <string>

namespace machine_file {

// The largest machine file read: 64 MB is some hundred thousand drives' or
// faults' worth of JSON.
constexpr size_t MaxFileBytes = size_t{64} << 20;

// Reads the file at path into text. On failure error says why, with the
// system's own reason and without the file's name: "is a directory, ...".
bool ReadMachineFile(const std::string& path, std::string& text, std::string& error);

}  // namespace machine_file
