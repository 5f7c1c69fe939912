#pragma once
// Simulated ATA channels and drives: what they are and what they hold.
//
// A channel is a command block at a base port with up to two drives. Its
// registers latch what is written to them while the selected drive (bit 4
// of Device/Head) is neither BSY nor DRQ, and ignore writes otherwise, as a
// real drive does; a write to the Command register starts a command on the
// selected drive. A drive shows BSY for its latency, then 50h, or 58h with
// a 256-word data phase served only while DRQ is set; it refuses a command
// with status 51h and error 04h; it ignores a command written while BSY or
// DRQ is set. A port that no channel claims floats (every read the
// machine's floating-bus value, FFh unless the board pulls the lines
// down); so does the Data register read without DRQ. A channel whose
// selected position holds no drive reads 00h.
#include <array>
#include <cstdint>
#include <deque>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "ata/ata_constants.h"

// The commands a simulated drive tells apart, for faults and counters.
enum class SimAtaCommand : uint8_t {
  Identify,             // ECh
  SmartEnable,          // B0h / D8h
  SmartDisable,         // B0h / D9h
  SmartReadThresholds,  // B0h / D1h
  SmartReadData,        // B0h / D0h
  AutoOffline,          // B0h / DBh
  Other,                // anything else; always aborted
};

enum class SimFaultResult : uint8_t {
  Abort,    // refused: BSY clear, status 51h, error 04h (a data command delivers no data)
  Busy,     // BSY never clears again
  Timeout,  // BSY for 200 ticks, then the command ends without effect
  Error,    // BSY and ERR together (81h) for one tick, then the command ends without effect
  Ignore,   // completes normally and changes nothing
  Vanish,   // from this command on the position reads as empty and answers nothing
};

// Strikes the From-th to the Until-th time (0: no end) that Command reaches
// the drive, counting from 1.
struct SimFault {
  SimAtaCommand Command = SimAtaCommand::Identify;
  SimFaultResult Result = SimFaultResult::Abort;
  uint32_t From = 1;
  uint32_t Until = 0;
};

constexpr uint32_t SimTimeoutFaultTicks = 200;
constexpr uint32_t SimErrorFaultTicks = 1;

// A drive's own bytes: IDENTIFY words as the drive delivers them (text
// fields with the first character in the high byte), the threshold sector
// and the SMART data sector.
struct SimDriveData {
  std::array<uint16_t, 256> Identify{};
  std::array<uint8_t, 512> Thresholds{};
  std::array<uint8_t, 512> SmartData{};
};

// What a drive is when it is built.
struct SimDriveSetup {
  // Any bytes; padded with blanks to the lengths of the IDENTIFY text
  // fields (identify::ModelLength, ...) as a drive does.
  std::string Model = "SIMULATED DISK";
  std::string Serial = "SIM00001";
  std::string Firmware = "1.0";
  uint16_t Word47 = 0x8010;
  bool SmartEnabled = true;
  bool AutoOfflineCapable = true;   // SMART data byte 367 bit 1
  bool AutoOfflineEnabled = false;  // SMART data byte 362 bit 7
  uint32_t BusyTicks = 0;           // BSY time of every command
  uint32_t BusyAtStartTicks = 0;    // BSY from power-on for this long, then ready (50h)
  uint32_t IndexPulseEvery = 0;     // IDX (02h) in every n-th Status read; 0: never
  std::vector<SimFault> Faults{};
  // A captured drive's bytes, in place of those made up from Model,
  // Serial, Firmware, Word47 and the AutoOffline pair: its capability and
  // state are then the data's own bytes 367 and 362.
  std::optional<SimDriveData> Captured{};
};

// A command as a drive took it: the Command register's byte and, for SMART
// (B0h), the subcommand from Features, which tells SMART ENABLE OPERATIONS
// from the automatic off-line switch; 00h with any other command.
struct SimTakenCommand {
  uint8_t Command = 0;
  uint8_t Subcommand = 0;
  bool operator==(const SimTakenCommand&) const = default;
};

enum class SimDrivePhase : uint8_t { Idle, Busy, Hung, DataOut };

// What a command does when its BSY time is over.
// NoEffect leaves the Error register as it was; Ignored clears it as a
// completed command does.
enum class SimCompletion : uint8_t { Normal, Abort, NoEffect, Ignored };

struct SimDrive {
  SimDriveSetup Setup;
  // The drive's content, built from Setup; a test may change any of it.
  std::array<uint16_t, 256> Identify{};  // words as delivered: text fields first character in the high byte
  std::array<uint8_t, 512> Thresholds{};
  std::array<uint8_t, 512> SmartData{};  // byte 362 bit 7: auto off-line on; byte 367 bit 1: capable
  bool SmartEnabled = true;
  bool Vanished = false;

  // Every command the drive took, by kind (the n of a fault's From).
  std::map<SimAtaCommand, uint32_t> Received;
  // Commands written while it was BSY or in a data phase, and dropped.
  uint32_t Dropped = 0;
  // Every command the drive took, in order.
  std::vector<SimTakenCommand> Commands;
  // Status reads so far, for the index pulse.
  uint32_t StatusReads = 0;

  // The command in flight.
  SimDrivePhase Phase = SimDrivePhase::Idle;
  uint8_t Status = 0x50;
  uint8_t Error = 0x01;  // power-on diagnostics: no error
  uint64_t BusyUntilFine = 0;
  SimAtaCommand Pending = SimAtaCommand::Other;
  SimCompletion Completion = SimCompletion::Normal;
  uint8_t PendingSectorCount = 0;
  std::array<uint16_t, 256> Buffer{};
  int BufferNext = 0;

  bool AutoOfflineEnabled() const { return (SmartData[SmartOfflineStatusOffset] & SmartOfflineAutoEnabled) != 0; }
  bool AutoOfflineCapable() const { return (SmartData[SmartOfflineCapabilityOffset] & SmartOfflineAutoSupported) != 0; }
  uint32_t Count(SimAtaCommand c) const {
    auto it = Received.find(c);
    return it == Received.end() ? 0 : it->second;
  }
};

struct SimChannel {
  uint16_t Base = 0;
  uint16_t Control = 0;  // the control block (alternate status / device control), never to be touched
  // Register latches: written once, seen by both drives.
  uint8_t Features = 0, SectorCount = 0, SectorNumber = 0;
  uint8_t CylinderLow = 0, CylinderHigh = 0, DeviceHead = 0;
  std::optional<SimDrive> Drives[2];  // by unit
  // A test's Status values, served one per Status read before the drive's own.
  std::deque<uint8_t> ForcedStatus;
};

// What an undriven data line reads: FFh with pull-ups; 7Fh on boards that
// pull DD7 down, as the ATA standard asks, so that an empty channel does
// not look busy.
constexpr uint8_t SimFloatingBusDefault = 0xFF;

struct SimAtaBus {
  std::map<uint16_t, SimChannel> Channels;  // by base port
  // Command blocks an operating system's driver holds (a libata driver on
  // the channel): the program must not touch them.
  std::set<uint16_t> HeldByDriver;
  uint8_t FloatingBus = SimFloatingBusDefault;
  uint16_t FloatingWord() const { return static_cast<uint16_t>(FloatingBus * 0x0101); }
};
