#include "platform/sim/model/sim_ata.h"

#include <stdexcept>

#include "ata/pci_channel_rule.h"
#include "pci/pci_constants.h"
#include "platform/sim/model/sim_machine.h"

namespace {

constexpr int IdentifyIntegrityWord = 255;  // low byte A5h, high byte the checksum
constexpr uint8_t IdentifyIntegritySignature = 0xA5;

// A text field as a drive holds it: padded with blanks, two characters a
// word, the first of each pair in the high byte.
void PutText(std::array<uint16_t, 256>& words, int first, size_t length, const std::string& text) {
  std::string padded = text;
  padded.resize(length, ' ');
  for (size_t i = 0; i < length / 2; ++i) {
    const auto high = static_cast<uint8_t>(padded[2 * i]);
    const auto low = static_cast<uint8_t>(padded[2 * i + 1]);
    words[first + i] = static_cast<uint16_t>(high << 8 | low);
  }
}

void PutWord(std::array<uint8_t, 512>& sector, int offset, uint16_t value) {
  sector[offset] = static_cast<uint8_t>(value);
  sector[offset + 1] = static_cast<uint8_t>(value >> 8);
}

void CheckText(const std::string& text, size_t length, const char* what) {
  if (text.size() > length) {
    throw std::invalid_argument(std::string(what) + " is " + std::to_string(text.size()) +
                                " characters long; at most " + std::to_string(length) + " fit");
  }
}

// IDENTIFY DEVICE data of a plain LBA disk of 1,000,000 sectors with SMART.
std::array<uint16_t, 256> BuildIdentify(const SimDriveSetup& setup) {
  std::array<uint16_t, 256> w{};
  w[0] = 0x0040;  // fixed disk
  w[1] = 992;     // cylinders, heads, sectors per track
  w[3] = 16;
  w[6] = 63;
  PutText(w, identify::SerialWord, identify::SerialLength, setup.Serial);
  PutText(w, identify::FirmwareWord, identify::FirmwareLength, setup.Firmware);
  PutText(w, identify::ModelWord, identify::ModelLength, setup.Model);
  w[identify::MultipleWord] = setup.Word47;
  w[49] = 0x0300;  // LBA and DMA
  w[53] = 0x0007;
  w[60] = static_cast<uint16_t>(1000000 & 0xFFFF);
  w[61] = static_cast<uint16_t>(1000000 >> 16);
  w[80] = 0x007E;  // ATA-1 to ATA-6
  w[82] = 0x4001;  // SMART feature set supported
  w[83] = 0x4000;
  w[84] = 0x4000;
  w[identify::SmartEnabledWord] = static_cast<uint16_t>(setup.SmartEnabled ? 0x4001 : 0x4000);
  w[87] = 0x4000;
  SimSealIdentify(w);
  return w;
}

// Attribute table entries: identifier, flags, current and worst value, raw.
struct Attribute {
  uint8_t Id;
  uint16_t Flags;
  uint8_t Current, Worst;
  uint32_t Raw;
  uint8_t Threshold;
};
constexpr Attribute DefaultAttributes[] = {
    {1, 0x000F, 100, 100, 0, 51},  // raw read error rate
    {5, 0x0033, 100, 100, 0, 36},  // reallocated sectors
    {9, 0x0032, 99, 99, 1234, 0},  // power-on hours
    {194, 0x0022, 35, 45, 35, 0},  // temperature
};

std::array<uint8_t, 512> BuildSmartData(const SimDriveSetup& setup) {
  std::array<uint8_t, 512> s{};
  PutWord(s, 0, 0x0010);  // data structure revision
  int at = 2;
  for (const Attribute& a : DefaultAttributes) {
    s[at] = a.Id;
    PutWord(s, at + 1, a.Flags);
    s[at + 3] = a.Current;
    s[at + 4] = a.Worst;
    for (int i = 0; i < 4; ++i) s[at + 5 + i] = static_cast<uint8_t>(a.Raw >> (8 * i));
    at += 12;
  }
  // Off-line data collection status: last collection completed (02h), with
  // bit 7 for automatic collection.
  s[SmartOfflineStatusOffset] =
      static_cast<uint8_t>(0x02 | (setup.AutoOfflineEnabled ? SmartOfflineAutoEnabled : 0x00));
  PutWord(s, 364, 600);  // seconds for an off-line collection
  // Capability: immediate off-line (bit 0), the automatic switch (bit 1),
  // self-tests (bits 3 and 4).
  s[SmartOfflineCapabilityOffset] =
      static_cast<uint8_t>(0x19 | (setup.AutoOfflineCapable ? SmartOfflineAutoSupported : 0x00));
  PutWord(s, 368, 0x0003);  // saves attributes across power-down
  s[370] = 0x01;            // error logging
  s[372] = 2;               // short self-test, minutes
  s[373] = 30;              // extended self-test, minutes
  SimSealSmartSector(s);
  return s;
}

std::array<uint8_t, 512> BuildThresholds() {
  std::array<uint8_t, 512> s{};
  PutWord(s, 0, 0x0010);
  int at = 2;
  for (const Attribute& a : DefaultAttributes) {
    s[at] = a.Id;
    s[at + 1] = a.Threshold;
    at += 12;
  }
  SimSealSmartSector(s);
  return s;
}

// The names of the commands a fault can strike and of the faults, as a
// machine file writes them.
struct CommandName {
  const char* Name;
  SimAtaCommand Command;
};
constexpr CommandName CommandNames[] = {
    {"identify", SimAtaCommand::Identify},
    {"smart-enable", SimAtaCommand::SmartEnable},
    {"smart-disable", SimAtaCommand::SmartDisable},
    {"smart-read-thresholds", SimAtaCommand::SmartReadThresholds},
    {"smart-read-data", SimAtaCommand::SmartReadData},
    {"auto-offline", SimAtaCommand::AutoOffline},
};
struct FaultName {
  const char* Name;
  SimFaultResult Result;
};
constexpr FaultName FaultNames[] = {
    {"abort", SimFaultResult::Abort},
    {"busy", SimFaultResult::Busy},
    {"timeout", SimFaultResult::Timeout},
    {"error", SimFaultResult::Error},
    {"ignore", SimFaultResult::Ignore},
    {"vanish", SimFaultResult::Vanish},
};

// "\"first\", \"second\", ...".
template <typename Table>
std::string QuotedNames(const Table& table) {
  std::string text;
  for (const auto& entry : table) {
    if (!text.empty()) text += ", ";
    text += std::string("\"") + entry.Name + "\"";
  }
  return text;
}

}  // namespace

void SimSealSmartSector(std::array<uint8_t, 512>& sector) {
  uint8_t sum = 0;
  for (int i = 0; i < 511; ++i) sum = static_cast<uint8_t>(sum + sector[i]);
  sector[511] = static_cast<uint8_t>(-sum);
}

void SimSetSmartEnabled(SimDrive& drive, bool on) {
  if (drive.SmartEnabled == on) return;
  drive.SmartEnabled = on;
  uint16_t& word = drive.Identify[identify::SmartEnabledWord];
  word = static_cast<uint16_t>((word & ~1u) | (on ? 1u : 0u));
  // Only a block that carries the integrity signature has a checksum to keep.
  if ((drive.Identify[IdentifyIntegrityWord] & 0xFF) == IdentifyIntegritySignature) SimSealIdentify(drive.Identify);
}

void SimSealIdentify(std::array<uint16_t, 256>& words) {
  uint8_t sum = IdentifyIntegritySignature;
  for (int i = 0; i < IdentifyIntegrityWord; ++i) sum = static_cast<uint8_t>(sum + (words[i] & 0xFF) + (words[i] >> 8));
  words[IdentifyIntegrityWord] = static_cast<uint16_t>(static_cast<uint8_t>(-sum) << 8 | IdentifyIntegritySignature);
}

namespace {

// The control block of a channel at base: its usual place, or else 206h
// above the command block, where the legacy channels have it.
uint16_t UsualControl(uint16_t base) {
  for (const ChannelPorts& usual : SimUsualChannels) {
    if (usual.Base == base) return usual.Control;
  }
  return static_cast<uint16_t>(base + 0x206);
}

}  // namespace

SimChannel& SimAddChannel(uint16_t base, uint16_t control) {
  auto [it, added] = Machine.Ata.Channels.try_emplace(base);
  SimChannel& channel = it->second;
  if (added) {
    channel.Base = base;
    channel.Control = control != 0 ? control : UsualControl(base);
  } else if (control != 0) {
    channel.Control = control;
  }
  return channel;
}

SimDrive& SimAddDrive(uint16_t base, uint8_t unit, const SimDriveSetup& setup) {
  if (unit > 1) throw std::invalid_argument("unit " + std::to_string(unit) + " is neither 0 (master) nor 1 (slave)");
  CheckText(setup.Model, identify::ModelLength, "the model");
  CheckText(setup.Serial, identify::SerialLength, "the serial number");
  CheckText(setup.Firmware, identify::FirmwareLength, "the firmware revision");
  for (const SimFault& f : setup.Faults) {
    if (f.From == 0) throw std::invalid_argument("a fault's \"from\" counts from 1");
    if (f.Until != 0 && f.Until < f.From) throw std::invalid_argument("a fault's \"until\" lies before its \"from\"");
  }
  SimChannel& channel = SimAddChannel(base);
  if (channel.Drives[unit]) throw std::invalid_argument("a drive is already attached there");
  SimDrive& d = channel.Drives[unit].emplace();
  d.Setup = setup;
  d.SmartEnabled = setup.SmartEnabled;
  if (setup.BusyAtStartTicks != 0) {
    // Still spinning up: BSY, then ready with the Error register's
    // power-on diagnostics untouched.
    d.Phase = SimDrivePhase::Busy;
    d.Status = status::Bsy;
    d.Completion = SimCompletion::NoEffect;
    d.BusyUntilFine = SimClockFine() + uint64_t{setup.BusyAtStartTicks} * SimFinePerTick;
  }
  if (setup.Captured) {
    // As captured, byte for byte; only the commands the drive takes change it.
    d.Identify = setup.Captured->Identify;
    d.Thresholds = setup.Captured->Thresholds;
    d.SmartData = setup.Captured->SmartData;
    return d;
  }
  d.Identify = BuildIdentify(setup);
  d.Thresholds = BuildThresholds();
  d.SmartData = BuildSmartData(setup);
  return d;
}

SimDrive* SimFindDrive(uint16_t base, uint8_t unit) {
  auto it = Machine.Ata.Channels.find(base);
  if (it == Machine.Ata.Channels.end() || unit > 1 || !it->second.Drives[unit]) return nullptr;
  return &*it->second.Drives[unit];
}

SimChannel* SimChannelAt(uint16_t port) {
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

// The register `port` is in a command block the program may probe: a
// legacy channel, the ISA one at 100h, or a channel of a RAID, ATA or other
// mass-storage function whose I/O BAR 0 or 2 gives a block in 100h to
// FFFFh. -1 for any other port.
int OffsetInProbedBlock(uint16_t port) {
  for (const ChannelPorts& usual : SimUsualChannels) {
    if (const int offset = OffsetIn(usual.Base, port); offset >= 0) return offset;
  }
  for (const auto& [at, f] : Machine.Pci.Functions) {
    if (!GivesAtaSlots(f.Config[pcireg::ClassCode], f.Config[pcireg::SubClass])) continue;
    for (int bar : {0, 2}) {
      const uint32_t value = f.BarValue(bar);
      if ((value & PciBarIoSpace) == 0) continue;
      const uint16_t base = ChannelBase(value);
      if (!CommandBlockFits(base)) continue;
      if (const int offset = OffsetIn(base, port); offset >= 0) return offset;
    }
  }
  return -1;
}

}  // namespace

SimPortPlace SimPortPlaceOf(uint16_t port) {
  for (const auto& [base, channel] : Machine.Ata.Channels) {
    if (channel.Control != 0 && (port == channel.Control || port == channel.Control + 1))
      return {SimPortKind::ControlBlock, port - channel.Control};
  }
  for (const ChannelPorts& usual : SimUsualChannels) {
    if (port == usual.Control || port == usual.Control + 1) return {SimPortKind::ControlBlock, port - usual.Control};
  }
  const int probed = OffsetInProbedBlock(port);
  if (const SimChannel* ch = SimChannelAt(port)) return {SimPortKind::CommandBlock, port - ch->Base, probed >= 0};
  if (probed >= 0) return {SimPortKind::CommandBlock, probed, true};
  return {};
}

bool SimCommandFromName(const std::string& name, SimAtaCommand& kind) {
  for (const CommandName& n : CommandNames) {
    if (name == n.Name) {
      kind = n.Command;
      return true;
    }
  }
  return false;
}

bool SimFaultFromName(const std::string& name, SimFaultResult& result) {
  for (const FaultName& n : FaultNames) {
    if (name == n.Name) {
      result = n.Result;
      return true;
    }
  }
  return false;
}

std::string SimCommandNames() { return QuotedNames(CommandNames); }
std::string SimFaultNames() { return QuotedNames(FaultNames); }
