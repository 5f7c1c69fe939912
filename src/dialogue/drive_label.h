#pragma once
// How the drive list names a drive, in its colours: " 5) 01F0h/0. MODEL
// (SERIAL)" for a drive on the ports, " 5) sda. MODEL (SERIAL)" for one
// reached through the kernel. The dialogue writes it on its screen, the
// command-line mode in its lines and its document.
#include <cstdint>
#include <string>

#include "ata/drive_record.h"
#include "console/text_runs.h"

// Where a drive is: the base port and unit of its command block, or the
// kernel's name for its disk; nothing when only its number is known.
struct DriveAddress {
  enum class Way : uint8_t { Unknown, Ports, Kernel };
  Way Reached = Way::Unknown;
  uint16_t BasePort = 0;   // Ports
  uint8_t Unit = 0;        // Ports: 0 master, 1 slave
  std::string KernelName;  // Kernel: "sda", without /dev/
};

// The address of drive slot `slot` of the drive table.
DriveAddress SlotAddress(int slot);
DriveAddress PortAddress(uint16_t basePort, uint8_t unit);
DriveAddress KernelAddress(const std::string& name);

// "01F0h/0", the port and unit in yellow and the slash in green, or "sda"
// in yellow; nothing for an unknown address.
void AddDriveAddress(const DriveAddress& address, TextRuns& out);

// The list's line for a drive, without its line end: the number in two
// columns and ")" in plainAttr, a blank and the address, then ". ", the
// model in white, " (", the serial in yellow and ")", the punctuation in
// green. A number of 0, an unknown address or no IDENTIFY data (nullptr)
// leaves its part out.
void AddDriveLabel(int number, const DriveAddress& address, const IdentifyBlock* identify, uint8_t plainAttr,
                   TextRuns& out);
