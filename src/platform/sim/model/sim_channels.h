#pragma once
// The simulated PC's ATA channels by base port: adding channels and drives,
// finding them, and what a port is among them.
#include <cstdint>

#include "ata/channel_ports.h"
#include "platform/sim/model/sim_drive.h"

// Where a PC's channels usually sit: primary, secondary and the ISA one at
// 100h.
constexpr ChannelPorts SimUsualChannels[] = {PrimaryChannel, SecondaryChannel, ExtraChannel};

// The control block's port of a channel at base that no PCI BAR places:
// 3F6h, 376h and 10Eh for the usual places, base + 206h otherwise.
uint16_t SimUsualControl(uint16_t base);
// Adds a channel (or returns the one there). Control 0 takes the usual
// place (SimUsualControl).
SimChannel& SimAddChannel(uint16_t base, uint16_t control = 0);
// Builds a drive from setup at base/unit, adding the channel when missing.
// Throws std::invalid_argument for a unit above 1, a taken position or an
// overlong text.
SimDrive& SimAddDrive(uint16_t base, uint8_t unit, const SimDriveSetup& setup = {});
SimDrive* SimFindDrive(uint16_t base, uint8_t unit);
// Builds a drive from setup in place, attached nowhere (a kernel disk's
// drive); throws as SimAddDrive for an overlong text or a bad fault.
void SimBuildDrive(SimDrive& drive, const SimDriveSetup& setup);
// The channel whose command block holds port, or nullptr.
SimChannel* SimChannelAt(uint16_t port);

// What a port is to the port log and the tests' port checks: a port of a
// control block (offset 0: Alternate Status / Device Control, 1: Drive
// Address) or a task-file register of a command block (offset 0 to 7),
// among the machine's channels, the usual places and the channels that the
// I/O BARs of its PCI mass-storage functions name; or neither.
enum class SimPortKind : uint8_t { None, ControlBlock, CommandBlock };
struct SimPortPlace {
  SimPortKind Kind = SimPortKind::None;
  int Offset = -1;
};
SimPortPlace SimPortPlaceOf(uint16_t port);
