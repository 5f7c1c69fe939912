#pragma once
// One ATA command as the program describes it, whichever way it reaches the
// drive: the registers it writes, how it moves data, and what came back.
#include <cstdint>

#include "ata/ata_constants.h"

// Bit n stands for task-file register n (reg::Features is bit 1, reg::Device
// bit 6): the registers a command writes. The Command register is always
// written, last.
namespace written {
constexpr uint8_t Features = 1u << reg::Features;
constexpr uint8_t SectorCount = 1u << reg::SectorCount;
constexpr uint8_t LbaLow = 1u << reg::SectorNumber;
constexpr uint8_t LbaMid = 1u << reg::CylinderLow;
constexpr uint8_t LbaHigh = 1u << reg::CylinderHigh;
constexpr uint8_t Device = 1u << reg::DeviceHead;
}  // namespace written

// The registers one ATA command writes: 28-bit form, one byte each. Device
// holds the command's own bits; the unit's DEV bit is added by the way that
// carries it. A pass-through sends every register, those not written as
// they stand here (0); the port way writes only those in Written, in
// register order.
struct AtaTaskFile {
  uint8_t Features = 0;
  uint8_t SectorCount = 0;
  uint8_t LbaLow = 0;
  uint8_t LbaMid = 0;   // Cylinder Low
  uint8_t LbaHigh = 0;  // Cylinder High
  uint8_t Device = 0;
  uint8_t Command = 0;
  uint8_t Written = 0;
};

// How a command moves data: none, or one 512-byte sector from the drive
// (PIO data-in). The two data-in forms differ only on the port way, in what
// Status must show once the command has completed for the Data register to
// be read: SectorIn, the drive ready and error-free and asking for the
// transfer (DRDY and DRQ, ERR clear); SectorInOnDrq, DRQ alone.
enum class AtaDataPhase : uint8_t { None, SectorIn, SectorInOnDrq };
constexpr bool IsSectorIn(AtaDataPhase phase) { return phase != AtaDataPhase::None; }
constexpr uint32_t AtaSectorBytes = 512;

// What came back of one command, by either way.
struct AtaCommandEnd {
  // The command ended within its limit: on the ports BSY read clear (and,
  // for IDENTIFY DEVICE, Status read 58h); through the kernel the drive
  // gave its registers back.
  bool Completed = false;
  // The Status and Error registers as the command left them.
  uint8_t Status = 0;
  uint8_t Error = 0;
  // A data-in command: all 512 bytes of the sector came.
  bool SectorCame = false;
  // The system refused the program the drive (its ports or its disk): the
  // command was not sent.
  bool Refused = false;
  // Through the kernel: no answer within the limit, or a translation that
  // took no such command (ILLEGAL REQUEST to the CDB).
  bool TimedOut = false;
  bool NotTaken = false;
};

// Whether status shows every bit of `required` set and ERR clear.
constexpr bool StatusShows(uint8_t statusValue, uint8_t required) {
  return (statusValue & (required | status::Err)) == required;
}
