#pragma once
// DRIVE on the command line: the number the drive list shows, the address
// as the list shows it (1F0h/0, 01F0h/0, either case), a kernel device name
// (sda, /dev/sda), or all.
#include <cstdint>
#include <string>
#include <string_view>

struct DriveArgument {
  enum class Kind { Number, Address, KernelName, All };
  Kind Form = Kind::All;
  int Number = 0;         // Number: 1 and up (anything past 99 counts as 100)
  uint16_t BasePort = 0;  // Address
  uint8_t Unit = 0;       // Address: 0 master, 1 slave
  std::string Name;       // KernelName: without /dev/
};

// False for a text that is none of the four forms, with what is wrong in
// `why` (for a line that says "DRIVE ...: why").
bool ParseDriveArgument(std::string_view text, DriveArgument& drive, std::string& why);
