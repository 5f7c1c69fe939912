#pragma once
// The USB sticks a boot image test captures onto: disk images with one FAT
// partition, and that partition's files read back with mtools.
#include <string>

// Makes a 32 MiB stick image with one FAT16 partition, 1 MiB in, as a
// technician's stick comes, marked for Kestrow by its volume label KESTROW.
bool MakeCaptureStick(const std::string& path, std::string& error);

// The stick's partition as mtools names it (its -i argument).
std::string StickPartition(const std::string& path);
