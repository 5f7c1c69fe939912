/*
 * Keeps the simulated ATA channels in Machine.Ata.Channels, a map ordered by base port that the
 * functions here share. Adding a drive first builds it from its setup, then finds or creates the
 * channel and moves the drive into its unit. Lookups by base or port read the same map and create
 * nothing. Classifying a port starts from that map and falls back on the usual places and the PCI
 * BARs.
 */
#include "platform/sim/model/sim_channels.h"

#include <stdexcept>
#include <string>
#include <utility>

#include "ata/pci_channel_rule.h"
#include "pci/pci_constants.h"
#include "platform/sim/model/sim_drive_bytes.h"
#include "platform/sim/model/sim_machine.h"

namespace {

void CheckText(const std::string& text, size_t length, const char* what) {
  if (text.size() > length) {
    throw std::invalid_argument(std::string(what) + " is " + std::to_string(text.size()) +
                                " characters long; at most " + std::to_string(length) + " fit");
  }
}

}  // namespace

// Elsewhere 206h above the command block, where the legacy channels have it.
uint16_t SimUsualControl(uint16_t base) {
  // The table has to come first: the channel at 100h has its control block at 10Eh, where the sum
  // below would give 306h.
  for (const ChannelPorts& usual : SimUsualChannels) {
    if (usual.Base == base) return usual.Control;
  }
  return static_cast<uint16_t>(base + 0x206);
}

SimChannel& SimAddChannel(uint16_t base, uint16_t control) {
  // An existing channel keeps its drives and register latches; a repeated call can only move its
  // control block, and control 0 leaves that alone too.
  auto [it, added] = Machine.Ata.Channels.try_emplace(base);
  SimChannel& channel = it->second;
  if (added) {
    channel.Base = base;
    channel.Control = control != 0 ? control : SimUsualControl(base);
  } else if (control != 0) {
    channel.Control = control;
  }
  return channel;
}

// Every check comes before the first write to d, so a setup that throws leaves the drive as it
// was.
void SimBuildDrive(SimDrive& d, const SimDriveSetup& setup) {
  CheckText(setup.Model, identify::ModelLength, "the model");
  CheckText(setup.Serial, identify::SerialLength, "the serial number");
  CheckText(setup.Firmware, identify::FirmwareLength, "the firmware revision");
  for (const SimFault& f : setup.Faults) {
    if (f.From == 0) throw std::invalid_argument("a fault's \"from\" counts from 1");
    // Until 0 means no end, so it passes; From 3 with Until 3 strikes once, From 3 with Until 2 is
    // refused.
    if (f.Until != 0 && f.Until < f.From) throw std::invalid_argument("a fault's \"until\" lies before its \"from\"");
  }
  d = SimDrive{};
  d.Setup = setup;
  d.SmartEnabled = setup.SmartEnabled;
  if (setup.BusyAtStartTicks != 0) {
    // Still spinning up: BSY, then ready with the Error register's
    // power-on diagnostics untouched.
    d.Phase = SimDrivePhase::Busy;
    d.Status = status::Bsy;
    d.Completion = SimCompletion::NoEffect;
    // Widened before multiplying so that a large tick count can't overflow 32 bits; 2 ticks put
    // the deadline 32 fine steps ahead.
    d.BusyUntilFine = SimClockFine() + uint64_t{setup.BusyAtStartTicks} * SimFinePerTick;
  }
  if (setup.Captured) {
    // As captured, byte for byte; only the commands the drive takes change it.
    d.Identify = setup.Captured->Identify;
    d.Thresholds = setup.Captured->Thresholds;
    d.SmartData = setup.Captured->SmartData;
    return;
  }
  d.Identify = SimBuildIdentify(setup);
  d.Thresholds = SimBuildThresholds();
  d.SmartData = SimBuildSmartData(setup);
}

SimDrive& SimAddDrive(uint16_t base, uint8_t unit, const SimDriveSetup& setup) {
  if (unit > 1) throw std::invalid_argument("unit " + std::to_string(unit) + " is neither 0 (master) nor 1 (slave)");
  // Built apart from the channel, so that a bad setup throws before a channel is added.
  SimDrive built;
  SimBuildDrive(built, setup);
  SimChannel& channel = SimAddChannel(base);
  if (channel.Drives[unit]) throw std::invalid_argument("a drive is already attached there");
  return channel.Drives[unit].emplace(std::move(built));
}

SimDrive* SimFindDrive(uint16_t base, uint8_t unit) {
  auto it = Machine.Ata.Channels.find(base);
  // The unit test must precede the indexing, as Drives has two entries.
  if (it == Machine.Ata.Channels.end() || unit > 1 || !it->second.Drives[unit]) return nullptr;
  return &*it->second.Drives[unit];
}

SimChannel* SimChannelAt(uint16_t port) {
  // upper_bound finds the first base above port, so the entry before it is the nearest at or
  // below. With a channel at 1F0h, port 1F7h is 7 away and belongs to it; 1F8h is 8 away and
  // doesn't.
  auto it = Machine.Ata.Channels.upper_bound(port);
  if (it == Machine.Ata.Channels.begin()) return nullptr;
  --it;
  return port - it->first < static_cast<int>(CommandBlockPorts) ? &it->second : nullptr;
}

namespace {

// The register `port` is in a command block at base, or -1.
int OffsetIn(uint16_t base, uint16_t port) {
  return port >= base && port - base < static_cast<int>(CommandBlockPorts) ? port - base : -1;
}

// The register `port` is in a command block at a usual place, or at one
// that an I/O BAR of a PCI mass-storage function names for a channel;
// -1 for any other port.
int OffsetInUsualOrPciBlock(uint16_t port) {
  for (const ChannelPorts& usual : SimUsualChannels) {
    if (const int offset = OffsetIn(usual.Base, port); offset >= 0) return offset;
  }
  int offset = -1;
  SimForEachPciIoChannel(Machine.Pci, [&](const SimPciAddress&, const PciChannelBars&, uint32_t commandBar, uint32_t) {
    // The first match stands; later channels in the walk can't replace it.
    if (offset < 0) offset = OffsetIn(ChannelBase(commandBar), port);
  });
  return offset;
}

}  // namespace

SimPortPlace SimPortPlaceOf(uint16_t port) {
  // Control blocks are tested before command blocks, so a port in both counts as control. A
  // Control of 0 is skipped, or ports 0 and 1 would match.
  for (const auto& [base, channel] : Machine.Ata.Channels) {
    if (channel.Control != 0 && (port == channel.Control || port == channel.Control + 1))
      return {SimPortKind::ControlBlock, port - channel.Control};
  }
  for (const ChannelPorts& usual : SimUsualChannels) {
    if (port == usual.Control || port == usual.Control + 1) return {SimPortKind::ControlBlock, port - usual.Control};
  }
  if (const SimChannel* ch = SimChannelAt(port)) return {SimPortKind::CommandBlock, port - ch->Base};
  if (const int offset = OffsetInUsualOrPciBlock(port); offset >= 0) return {SimPortKind::CommandBlock, offset};
  return {};
}
