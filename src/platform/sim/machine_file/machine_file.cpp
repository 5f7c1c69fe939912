/*
 * Turns the JSON text of a machine file into the state of the simulator's Machine. LoadMachineText
 * checks the syntax, has ParseMachine fill a MachineSetup, has ReadCaptures add the drive bytes
 * kept in capture files, and hands the finished setup to Install. The Parse functions share one
 * convention: nullopt means success, anything else is the first Problem met, with its place in the
 * file, and results go out through a reference. The PCI sections do not pass through MachineSetup:
 * they load straight into Machine.Pci, which is put back when they or the port check after them
 * report a problem.
 */
#include "platform/sim/machine_file/machine_file.h"

#include <algorithm>
#include <array>
#include <cctype>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <new>
#include <optional>
#include <vector>

#include "ata/ata_constants.h"
#include "platform/outside_text.h"
#include "platform/sim/machine_file/machine_file_capture_key.h"
#include "platform/sim/machine_file/machine_file_fault_names.h"
#include "platform/sim/machine_file/machine_file_pci.h"
#include "platform/sim/machine_file/machine_file_read.h"
#include "platform/sim/machine_file/machine_file_syntax.h"
#include "platform/sim/machine_file/machine_file_values.h"
#include "platform/sim/model/sim_machine.h"
#include "platform/utf8.h"

using nlohmann::json;

namespace {

using namespace machine_file;

// What the file describes, checked whole before anything reaches Machine.
struct DriveSetup {
  // 0 is the master and 1 the slave. It stays 0 for a kernel disk's drive, where Install does not
  // look at it.
  uint8_t Unit = 0;
  SimDriveSetup Drive;  // texts not yet padded
  // Where the drive's bytes are to come from, as ParseDrive found it. ReadCaptures later reads
  // them into Drive.Captured, so a Capture alone has no effect on the simulated drive.
  std::optional<DriveCapture> Capture;
};

// One entry of "channels". Base is a multiple of 8, no two channels in a MachineSetup overlap, and
// Drives holds at most one drive of each Unit; the parsers refuse a file that breaks any of this,
// and Install relies on it without checking again.
struct ChannelSetup {
  uint16_t Base = 0;
  bool HeldByDriver = false;
  std::vector<DriveSetup> Drives;
};

// One entry of "kernel_disks". Name is unique within the machine, and UsbId is set only when Bus
// is Usb, always with all three numbers. The defaults are what a disk gets when the file leaves
// the key out.
struct KernelDiskSetup {
  std::string Name;
  SimKernelBus Bus = SimKernelBus::Ata;
  std::optional<DriveSetup> Drive;               // none: no ATA drive behind the disk
  std::optional<std::array<uint8_t, 2>> Pci;     // bus, device * 8 + function
  std::optional<std::array<uint16_t, 3>> UsbId;  // vendor, product, revision
  std::vector<SimPassThroughFault> Faults;
  bool Takes16 = true, Takes12 = true;  // the SAT CDB lengths the translation takes
  bool Mounted = false;                 // the disk or a partition of it is mounted
};

// The staging area between the file and Machine. A file refused halfway through parsing leaves
// only this local object half filled, and it is thrown away.
struct MachineSetup {
  // Optional because 0 is an attribute the file may ask for: an absent key must leave the console
  // as it is, which no value in the range 0 to FFh could express.
  std::optional<uint8_t> StartupAttribute;
  bool KernelLockedDown = false;
  uint8_t FloatingBus = SimFloatingBusDefault;
  std::vector<std::pair<uint16_t, uint16_t>> Multiplex;
  std::vector<ChannelSetup> Channels;
  std::vector<KernelDiskSetup> KernelDisks;
  std::string DriveDatabase;  // a drive database file, as the machine file names it
};

// Takes only a JSON true or false; 0, 1 and "true" are refused. The type is tested first because
// get<bool>() throws on a value of another type.
std::optional<Problem> ParseBool(const json& value, const std::string& place, bool& out) {
  if (!value.is_boolean()) return Problem{place, "must be true or false"};
  out = value.get<bool>();
  return std::nullopt;
}

// A JSON string whose characters U+0000 to U+00FF are one byte each.
std::optional<Problem> ParseBytes(const json& value, const std::string& place, size_t maxChars, std::string& out) {
  if (!value.is_string()) return Problem{place, "must be a JSON string"};
  const std::string utf8 = value.get<std::string>();
  out.clear();
  // Here i counts bytes of UTF-8 while out grows by one byte per character. U+00E9 is stored as
  // C3h A9h: it moves i on by 2 and adds the single byte E9h.
  for (size_t i = 0; i < utf8.size();) {
    uint32_t code = 0;
    const size_t length = Utf8Sequence(utf8, i, code);
    if (length == 0) return Problem{place, "is not valid UTF-8"};
    // A character above U+00FF has no single byte to stand for it, and the cast below would
    // silently drop its upper bits: U+0141 would become 41h, the letter A. The position in the
    // message counts from 1, hence out.size() + 1.
    if (code > 0xFF) {
      char buf[16];
      std::snprintf(buf, sizeof buf, "U+%04X", code);
      return Problem{place,
                     std::string("character ") + buf + " (character " + std::to_string(out.size() + 1) +
                         ") is not a byte; use characters U+0000 to U+00FF only (\\u0000 to \\u00ff)"};
    }
    out.push_back(static_cast<char>(code));
    i += length;
  }
  // The limit applies to the decoded bytes, not to the UTF-8: 20 characters of U+00E9 take 40
  // bytes in the file but count as 20 here. Testing after the loop lets the message give the full
  // length.
  if (out.size() > maxChars) {
    return Problem{
        place,
        "is " + std::to_string(out.size()) + " characters long; a drive holds at most " + std::to_string(maxChars)};
  }
  return std::nullopt;
}

// A value the file gave where a name was wanted, as the message shows it.
std::string Describe(const json& value) {
  if (value.is_string()) return QuotedText(value.get<std::string>());
  // Lists and objects are named by kind only, so that a large one does not fill the message.
  if (value.is_array()) return "a JSON list";
  if (value.is_object()) return "a JSON object";
  return value.dump();  // a number, true, false or null
}

// A fault of a drive ("faults") or of a kernel disk's translation
// ("pass_through_faults"): the command it strikes, from when until when, and
// its result by one of resultNames.
template <class Fault, class ResultFromName>
std::optional<Problem> ParseFaultOf(const json& value, const std::string& place, Fault& fault,
                                    ResultFromName resultFromName, const std::string& resultNames) {
  // The order matters: the members are looked up by key further down, which needs an object, and
  // CheckKeys refuses a misspelt key before its absence could pass for a default.
  if (auto p = ExpectObject(value, place)) return p;
  if (auto p = CheckKeys(value, place, {"command", "from", "until", "result"})) return p;

  const std::string commandAt = Join(place, "command");
  if (!value.contains("command")) return Problem{commandAt, "is missing; name one of " + SimCommandNames()};
  const json& commandName = value.at("command");
  // The tests run left to right: the type first, since get<std::string>() throws on anything but a
  // string, then the lookup, which fills fault.Command, and only then the comparison with Other. A
  // name that resolves to Other is refused like an unknown one.
  if (!commandName.is_string() || !SimCommandFromName(commandName.get<std::string>(), fault.Command) ||
      fault.Command == SimAtaCommand::Other) {
    return Problem{commandAt,
                   Describe(commandName) + " is not a command a fault can strike; name one of " + SimCommandNames()};
  }
  const std::string resultAt = Join(place, "result");
  if (!value.contains("result")) return Problem{resultAt, "is missing; name one of " + resultNames};
  const json& resultName = value.at("result");
  if (!resultName.is_string() || !resultFromName(resultName.get<std::string>(), fault.Result)) {
    return Problem{resultAt, Describe(resultName) + " is not a fault; name one of " + resultNames};
  }

  // ParseNumber hands back 64 bits. The UINT32_MAX ceiling given to it is what keeps the casts
  // below from losing digits.
  uint64_t n = 0;
  // Without either key the fault strikes from 1 on with no end. Since "until" must be at least 1,
  // the file cannot write the 0 that means no end.
  fault.From = 1;
  fault.Until = 0;  // no end
  if (value.contains("from")) {
    if (auto p = ParseNumber(value.at("from"), Join(place, "from"), 1, UINT32_MAX, n)) return p;
    fault.From = static_cast<uint32_t>(n);
  }
  if (value.contains("until")) {
    if (auto p = ParseNumber(value.at("until"), Join(place, "until"), 1, UINT32_MAX, n)) return p;
    fault.Until = static_cast<uint32_t>(n);
    // Compared only when the file gives "until"; done outside this branch, the 0 for no end would
    // be below From and every open-ended fault would be refused. With "from" 5 and "until" 3 the
    // file is refused, while 5 and 5 passes.
    if (fault.Until < fault.From) {
      return Problem{Join(place, "until"),
                     std::to_string(fault.Until) + " is before \"from\" (" + std::to_string(fault.From) +
                         "); the fault would never strike"};
    }
  }
  return std::nullopt;
}

// The drive's form of ParseFaultOf, with the result names a drive's fault can have;
// ParsePassThroughFaults calls the same template with the names for a translation.
std::optional<Problem> ParseFault(const json& value, const std::string& place, SimFault& fault) {
  return ParseFaultOf(value, place, fault, SimFaultFromName, SimFaultNames());
}

// object[key] as true or false, when the key is there.
std::optional<Problem> ParseOptionalBool(const json& object, const std::string& place, const char* key, bool& out) {
  // An absent key leaves out untouched, so the caller's default stands. The other ParseOptional
  // functions for single values work the same way.
  if (!object.contains(key)) return std::nullopt;
  return ParseBool(object.at(key), Join(place, key), out);
}

// object[key] as a count of ticks or reads, 0 to 7FFFFFFFh, when the key is there.
std::optional<Problem> ParseOptionalTicks(const json& object, const std::string& place, const char* key,
                                          uint32_t& out) {
  if (!object.contains(key)) return std::nullopt;
  uint64_t n = 0;
  if (auto p = ParseNumber(object.at(key), Join(place, key), 0, 0x7FFFFFFF, n)) return p;
  out = static_cast<uint32_t>(n);
  return std::nullopt;
}

// object[key] as a drive's text of at most maxChars bytes, when the key is there.
std::optional<Problem> ParseOptionalBytes(const json& object, const std::string& place, const char* key,
                                          size_t maxChars, std::string& out) {
  if (!object.contains(key)) return std::nullopt;
  return ParseBytes(object.at(key), Join(place, key), maxChars, out);
}

// The object at object[key], with no keys but known, when the key is there.
// present tells whether it was.
std::optional<Problem> ParseOptionalSection(const json& object, const std::string& place, const char* key,
                                            std::initializer_list<std::string_view> known, bool& present) {
  // A nullopt result covers both an absent section and a good one, so present is what tells the
  // caller whether object.at(key) may be called; at() throws on a key that is not there.
  present = object.contains(key);
  if (!present) return std::nullopt;
  const std::string at = Join(place, key);
  if (auto p = ExpectObject(object.at(key), at)) return p;
  return CheckKeys(object.at(key), at, known);
}

// "smart": { "enabled" } and "auto_offline": { "capable", "enabled" }.
std::optional<Problem> ParseSmartSections(const json& value, const std::string& place, SimDriveSetup& drive) {
  // One flag serves both sections, because ParseOptionalSection sets it anew on each call, to
  // false as well as to true.
  bool present = false;
  if (auto p = ParseOptionalSection(value, place, "smart", {"enabled"}, present)) return p;
  if (present) {
    if (auto p = ParseOptionalBool(value.at("smart"), Join(place, "smart"), "enabled", drive.SmartEnabled)) return p;
  }
  if (auto p = ParseOptionalSection(value, place, "auto_offline", {"capable", "enabled"}, present)) return p;
  if (present) {
    const json& autoOffline = value.at("auto_offline");
    const std::string at = Join(place, "auto_offline");
    if (auto p = ParseOptionalBool(autoOffline, at, "capable", drive.AutoOfflineCapable)) return p;
    if (auto p = ParseOptionalBool(autoOffline, at, "enabled", drive.AutoOfflineEnabled)) return p;
  }
  return std::nullopt;
}

// Appends the drive's "faults" in the order of the file. An absent key and an empty list both add
// nothing.
std::optional<Problem> ParseFaults(const json& value, const std::string& place, std::vector<SimFault>& faults) {
  if (!value.contains("faults")) return std::nullopt;
  const std::string at = Join(place, "faults");
  const json& list = value.at("faults");
  if (auto p = ExpectArray(list, at)) return p;
  for (size_t i = 0; i < list.size(); ++i) {
    // Declared inside the loop so that nothing of one fault carries over to the next; it joins the
    // list only after it has parsed without a problem.
    SimFault fault;
    if (auto p = ParseFault(list[i], Item(at, i), fault)) return p;
    faults.push_back(fault);
  }
  return std::nullopt;
}

// A drive on a channel (withUnit: its "unit" required) or behind a kernel
// disk (no "unit").
std::optional<Problem> ParseDrive(const json& value, const std::string& place, DriveSetup& drive,
                                  bool withUnit = true) {
  if (auto p = ExpectObject(value, place)) return p;
  // Has to be tested separately, because "unit" is in the list of known keys below and CheckKeys
  // would let it through for a kernel disk's drive too.
  if (!withUnit && value.contains("unit"))
    return Problem{Join(place, "unit"), "is for a drive on a channel; a kernel disk's drive has none"};
  if (auto p = CheckKeys(value,
                         place,
                         {"unit",
                          "model",
                          "serial",
                          "firmware",
                          "word47",
                          "smart",
                          "auto_offline",
                          "busy_ticks",
                          "busy_at_start_ticks",
                          "index_pulse_every",
                          "faults",
                          "capture"})) {
    return p;
  }
  uint64_t n = 0;
  if (withUnit) {
    if (!value.contains("unit"))
      return Problem{Join(place, "unit"), "is missing; write 0 for the master or 1 for the slave"};
    if (auto p = ParseNumber(value.at("unit"), Join(place, "unit"), 0, 1, n)) return p;
    // The range 0 to 1 given to ParseNumber makes the cast exact, and ParseChannelDrives relies on
    // it when it looks for two drives with the same unit.
    drive.Unit = static_cast<uint8_t>(n);
  }
  // A drive the file says nothing else about is the simulator's usual one,
  // blank texts apart.
  SimDriveSetup& setup = drive.Drive;
  // Cleared before the keys are read, so that a text the file leaves out ends up blank. Clearing
  // after the ParseOptionalBytes calls would wipe what the file gave.
  setup.Model.clear();
  setup.Serial.clear();
  setup.Firmware.clear();

  // Each limit is the length of that text's field in the drive's identify data. Shorter texts are
  // kept as they are here, without padding.
  if (auto p = ParseOptionalBytes(value, place, "model", identify::ModelLength, setup.Model)) return p;
  if (auto p = ParseOptionalBytes(value, place, "serial", identify::SerialLength, setup.Serial)) return p;
  if (auto p = ParseOptionalBytes(value, place, "firmware", identify::FirmwareLength, setup.Firmware)) return p;
  if (value.contains("word47")) {
    if (auto p = ParseNumber(value.at("word47"), Join(place, "word47"), 0, 0xFFFF, n)) return p;
    setup.Word47 = static_cast<uint16_t>(n);
  }
  if (auto p = ParseSmartSections(value, place, setup)) return p;
  if (auto p = ParseOptionalTicks(value, place, "busy_ticks", setup.BusyTicks)) return p;
  if (auto p = ParseOptionalTicks(value, place, "busy_at_start_ticks", setup.BusyAtStartTicks)) return p;
  if (auto p = ParseOptionalTicks(value, place, "index_pulse_every", setup.IndexPulseEvery)) return p;
  if (auto p = ParseFaults(value, place, setup.Faults)) return p;
  if (value.contains("capture")) {
    DriveCapture capture;
    // ParseDriveCapture gets the whole drive object and not just the value of "capture". The
    // captured bytes are read only after the whole file has parsed, in ReadCaptures, because that
    // needs the folder and the channel's base port.
    if (auto p = ParseDriveCapture(value, place, capture)) return p;
    drive.Capture = capture;
  }
  return std::nullopt;
}

// "drives": [ drive, ... ] of a channel, one master and one slave at most.
std::optional<Problem> ParseChannelDrives(const json& value, const std::string& place, ChannelSetup& channel) {
  if (!value.contains("drives")) return std::nullopt;
  const std::string at = Join(place, "drives");
  const json& drives = value.at("drives");
  if (auto p = ExpectArray(drives, at)) return p;
  for (size_t i = 0; i < drives.size(); ++i) {
    // A fresh DriveSetup for each entry: a key this drive leaves out gets the default, not the
    // value of the drive before it.
    DriveSetup drive;
    if (auto p = ParseDrive(drives[i], Item(at, i), drive)) return p;
    for (const DriveSetup& other : channel.Drives) {
      // As Unit is 0 or 1, this also limits the list to two drives: with units 0, 1 and 0, the
      // third entry meets the first and is refused at "drives" index 2.
      if (other.Unit == drive.Unit) {
        return Problem{Join(Item(at, i), "unit"),
                       std::string("a second drive as ") + (drive.Unit ? "slave" : "master") +
                           " on this channel; a channel holds one master (0) and one slave (1)"};
      }
    }
    channel.Drives.push_back(drive);
  }
  return std::nullopt;
}

// Reads one entry of "channels" into a fresh ChannelSetup. "base" is the one key that must be
// there; a channel without "drives" is a valid channel with nothing attached. Overlap with other
// channels is left to ParseChannels, which can see them all.
std::optional<Problem> ParseChannel(const json& value, const std::string& place, ChannelSetup& channel) {
  if (auto p = ExpectObject(value, place)) return p;
  if (auto p = CheckKeys(value, place, {"base", "drives", "held_by_driver"})) return p;
  if (auto p = ParseOptionalBool(value, place, "held_by_driver", channel.HeldByDriver)) return p;
  uint64_t n = 0;
  if (!value.contains("base"))
    return Problem{Join(place, "base"), "is missing; give the command-block port, like \"1F0h\""};
  // The eight task-file registers must fit below 10000h.
  if (auto p = ParseNumber(value.at("base"), Join(place, "base"), 0, HighestCommandBlockBase, n)) return p;
  channel.Base = static_cast<uint16_t>(n);
  // The program looks for command blocks at multiples of 8 only, as the
  // eight ports of a PCI I/O BAR are aligned.
  if (channel.Base % CommandBlockPorts != 0) {
    return Problem{
        Join(place, "base"),
        Hex(channel.Base) + " is not a multiple of 8; a command block starts at a multiple of 8, like \"1F0h\""};
  }
  return ParseChannelDrives(value, place, channel);
}

// "multiplex": { "1687h": answer, ... }, the AX answered for each function.
std::optional<Problem> ParseMultiplex(const json& root, MachineSetup& machine) {
  if (!root.contains("multiplex")) return std::nullopt;
  const json& multiplex = root.at("multiplex");
  if (auto p = ExpectObject(multiplex, "multiplex")) return p;
  for (auto it = multiplex.begin(); it != multiplex.end(); ++it) {
    const std::string at = Join("multiplex", it.key());
    uint64_t function = 0;
    // The upper bound is tested before the cast to 16 bits below: a key such as "11687h" would
    // otherwise be cut down to 1687h and answer for a different function.
    if (!ParseHexText(it.key(), function) || function > 0xFFFF) {
      return Problem{at,
                     QuotedText(it.key()) +
                         " is not a function number; write four hexadecimal digits with an h suffix, like \"1687h\""};
    }
    uint64_t answer = 0;
    if (auto p = ParseNumber(it.value(), at, 0, 0xFFFF, answer)) return p;
    machine.Multiplex.emplace_back(static_cast<uint16_t>(function), static_cast<uint16_t>(answer));
  }
  return std::nullopt;
}

// "channels": [ ... ], no two sharing a task-file port.
std::optional<Problem> ParseChannels(const json& root, MachineSetup& machine) {
  if (!root.contains("channels")) return std::nullopt;
  const json& channels = root.at("channels");
  if (auto p = ExpectArray(channels, "channels")) return p;
  for (size_t i = 0; i < channels.size(); ++i) {
    ChannelSetup channel;
    if (auto p = ParseChannel(channels[i], Item("channels", i), channel)) return p;
    for (const ChannelSetup& other : machine.Channels) {
      // Two ranges of eight ports overlap when each starts before the other ends. 1F0h and 1F8h
      // only touch, since 1F8h is not below 1F0h + 8. The sums are computed as int, so a base of
      // FFF8h gives 10000h here and does not wrap to 0.
      if (channel.Base < other.Base + 8 && other.Base < channel.Base + 8) {
        return Problem{Join(Item("channels", i), "base"),
                       Hex(channel.Base) + " shares task-file ports with the channel at " + Hex(other.Base) +
                           "; a channel occupies its base port and the seven after it"};
      }
    }
    // Added only after the comparison, so a channel is held against those before it and never
    // against itself.
    machine.Channels.push_back(channel);
  }
  return std::nullopt;
}

// The file's spellings of the buses. The message in ParseKernelBus writes out the same names by
// hand, so a bus added here has to be added there as well.
constexpr struct {
  const char* Name;
  SimKernelBus Bus;
} KernelBusNames[] = {{"ata", SimKernelBus::Ata}, {"usb", SimKernelBus::Usb}, {"scsi", SimKernelBus::Scsi}};

// Compares plain character ranges, so the locale has no say, unlike with std::islower. Capitals,
// dots and slashes are refused, which keeps a disk's name to a single path component under /dev.
bool IsDiskNameCharacter(char c) { return (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9'); }

// Looks the name up in KernelBusNames, matching case exactly. A value that is not a string matches
// no row and ends at the message, which Describe can word for any JSON type. The result is left
// alone on failure.
std::optional<Problem> ParseKernelBus(const json& bus, const std::string& place, SimKernelBus& result) {
  for (const auto& b : KernelBusNames) {
    if (bus.is_string() && bus.get<std::string>() == b.Name) {
      result = b.Bus;
      return std::nullopt;
    }
  }
  return Problem{place, Describe(bus) + " is not a bus; name one of \"ata\", \"usb\", \"scsi\""};
}

// "pci": the PCI function a kernel disk hangs under, as lspci names it,
// "00:1f.2" (bus:device.function in hexadecimal).
std::optional<Problem> ParsePciAddress(const json& value, const std::string& place,
                                       std::optional<std::array<uint8_t, 2>>& pci) {
  // A value that is not a string becomes an empty text, which fails the shape test below, so one
  // message serves both mistakes.
  const std::string text = value.is_string() ? value.get<std::string>() : std::string();
  const auto hex = [&](size_t at) { return std::isxdigit(static_cast<unsigned char>(text[at])) != 0; };
  // The length is tested first, which keeps the indexing after it inside the text. The shape also
  // protects the std::stoul calls: they throw on text that is no number, and LoadMachineText does
  // not catch that kind of exception.
  const bool shaped =
      text.size() == 7 && hex(0) && hex(1) && text[2] == ':' && hex(3) && hex(4) && text[5] == '.' && hex(6);
  const unsigned bus = shaped ? std::stoul(text.substr(0, 2), nullptr, 16) : 0;
  const unsigned device = shaped ? std::stoul(text.substr(3, 2), nullptr, 16) : 0;
  const unsigned function = shaped ? std::stoul(text.substr(6, 1), nullptr, 16) : 0;
  // Two hexadecimal digits can write a device up to FFh and one digit a function up to Fh, but
  // only 5 and 3 bits hold them. The bus needs no test, as two digits cannot exceed a byte.
  if (!shaped || device > 31 || function > 7) {
    return Problem{place,
                   Describe(value) +
                       " is not a PCI function; write bus:device.function in hexadecimal, "
                       "like \"00:1f.2\""};
  }
  // Packs device and function into one byte: "00:1f.2" gives bus 0 and 31 * 8 + 2 = 250, which is
  // FAh. The largest, 31 and 7, gives 255 and still fits.
  pci = std::array<uint8_t, 2>{static_cast<uint8_t>(bus), static_cast<uint8_t>(device * 8 + function)};
  return std::nullopt;
}

// "usb_id": the USB device's vendor:product as lsusb writes it,
// "152d:2338" (four hexadecimal digits each).
std::optional<Problem> ParseUsbId(const json& value, const std::string& place, std::array<uint16_t, 3>& usb) {
  const std::string text = value.is_string() ? value.get<std::string>() : std::string();
  bool shaped = text.size() == 9 && text[4] == ':';
  // Every position but the colon at 4 must be a hexadecimal digit. Starting from shaped keeps the
  // loop from running on a text of the wrong length, and the std::stoul calls below need digits or
  // they throw.
  for (size_t i = 0; shaped && i < text.size(); ++i) {
    if (i != 4 && std::isxdigit(static_cast<unsigned char>(text[i])) == 0) shaped = false;
  }
  if (!shaped) {
    return Problem{place,
                   Describe(value) +
                       " is not a USB vendor:product; write four hexadecimal digits each, as lsusb does, like "
                       "\"152d:2338\""};
  }
  // "152d:2338" gives 152Dh and 2338h; four digits always fit 16 bits. The third element, the
  // revision, is left for ParseUsbDevice to fill.
  usb[0] = static_cast<uint16_t>(std::stoul(text.substr(0, 4), nullptr, 16));
  usb[1] = static_cast<uint16_t>(std::stoul(text.substr(5, 4), nullptr, 16));
  return std::nullopt;
}

// "usb_id" and "usb_revision" (bcdDevice) together, on a disk on USB.
std::optional<Problem> ParseUsbDevice(const json& value, const std::string& place, KernelDiskSetup& disk) {
  const bool id = value.contains("usb_id");
  const bool revision = value.contains("usb_revision");
  // Both keys or neither: a disk without them is fine, even on USB, and simply has no known id.
  if (!id && !revision) return std::nullopt;
  const std::string idAt = Join(place, "usb_id");
  const std::string revisionAt = Join(place, "usb_revision");
  // Needs disk.Bus to be settled already, so ParseKernelDisk reads "bus" first. Since the default
  // bus is Ata, a USB disk has to say so in the file.
  if (disk.Bus != SimKernelBus::Usb)
    return Problem{id ? idAt : revisionAt, "belongs to a disk on USB; give the disk \"bus\": \"usb\" too"};
  if (!id)
    return Problem{idAt, "is missing; a disk with \"usb_revision\" gives its vendor:product too, like \"152d:2338\""};
  if (!revision)
    return Problem{revisionAt, "is missing; a disk with \"usb_id\" gives its revision (bcdDevice) too, like \"0100h\""};
  std::array<uint16_t, 3> usb{};
  if (auto p = ParseUsbId(value.at("usb_id"), idAt, usb)) return p;
  uint64_t n = 0;
  if (auto p = ParseNumber(value.at("usb_revision"), revisionAt, 0, 0xFFFF, n)) return p;
  usb[2] = static_cast<uint16_t>(n);
  // Stored only when all three numbers are good, so a UsbId that is present is always complete.
  disk.UsbId = usb;
  return std::nullopt;
}

// "sat_lengths": the ATA PASS-THROUGH CDBs the translation takes, of 16
// and 12 bytes (both by default, as libata); a bridge that takes neither
// answers every pass-through with ILLEGAL REQUEST.
std::optional<Problem> ParseSatLengths(const json& value, const std::string& place, KernelDiskSetup& disk) {
  if (!value.contains("sat_lengths")) return std::nullopt;
  const std::string at = Join(place, "sat_lengths");
  const json& list = value.at("sat_lengths");
  if (auto p = ExpectArray(list, at)) return p;
  // The defaults are dropped once the key is there, so the list says everything: [16] leaves
  // Takes12 false, and an empty list leaves both false. An absent key returns above and keeps both
  // true.
  disk.Takes16 = disk.Takes12 = false;
  for (size_t i = 0; i < list.size(); ++i) {
    // The length must be a JSON integer; "16" in quotes or 16.0 is refused. Naming a length twice
    // is harmless, as it sets the same flag again.
    const bool is16 = list[i].is_number_integer() && list[i].get<int64_t>() == 16;
    const bool is12 = list[i].is_number_integer() && list[i].get<int64_t>() == 12;
    if (!is16 && !is12) return Problem{Item(at, i), Describe(list[i]) + " is no SAT CDB length; write 16 or 12"};
    (is16 ? disk.Takes16 : disk.Takes12) = true;
  }
  return std::nullopt;
}

// "pass_through_faults": [ { "command": ..., "result": ... }, ... ].
std::optional<Problem> ParsePassThroughFaults(const json& value, const std::string& place, KernelDiskSetup& disk) {
  if (!value.contains("pass_through_faults")) return std::nullopt;
  const std::string at = Join(place, "pass_through_faults");
  const json& list = value.at("pass_through_faults");
  if (auto p = ExpectArray(list, at)) return p;
  for (size_t i = 0; i < list.size(); ++i) {
    SimPassThroughFault fault;
    // Same form as a drive's fault, "from" and "until" included; only the set of result names
    // differs.
    if (auto p = ParseFaultOf(list[i], Item(at, i), fault, SimPassThroughFaultFromName, SimPassThroughFaultNames()))
      return p;
    disk.Faults.push_back(fault);
  }
  return std::nullopt;
}

// { "name": "sda", "bus": "ata", "pci": "00:1f.2", "drive": { ... }, "pass_through_faults": [ ... ] },
// on USB with "usb_id": "152d:2338", "usb_revision": "0100h" and "mounted": true
std::optional<Problem> ParseKernelDisk(const json& value, const std::string& place, KernelDiskSetup& disk) {
  if (auto p = ExpectObject(value, place)) return p;
  if (auto p = CheckKeys(
          value,
          place,
          {"name", "bus", "pci", "usb_id", "usb_revision", "mounted", "drive", "pass_through_faults", "sat_lengths"}))
    return p;
  const std::string nameAt = Join(place, "name");
  if (!value.contains("name")) return Problem{nameAt, "is missing; give the disk's name under /dev, like \"sda\""};
  const json& name = value.at("name");
  const std::string text = name.is_string() ? name.get<std::string>() : std::string();
  // An empty text also stands for a value that was not a string, so this one test catches a wrong
  // type, a wrong length and a wrong character.
  if (text.empty() || text.size() > KernelDiskNameLength ||
      !std::all_of(text.begin(), text.end(), IsDiskNameCharacter)) {
    return Problem{nameAt,
                   Describe(name) + " is not a disk's name; write 1 to " + std::to_string(KernelDiskNameLength) +
                       " lower-case letters and digits, like \"sda\""};
  }
  disk.Name = text;
  if (value.contains("bus")) {
    if (auto p = ParseKernelBus(value.at("bus"), Join(place, "bus"), disk.Bus)) return p;
  }
  if (value.contains("pci")) {
    if (auto p = ParsePciAddress(value.at("pci"), Join(place, "pci"), disk.Pci)) return p;
  }
  // Comes after "bus" on purpose: ParseUsbDevice decides by disk.Bus whether the USB keys may be
  // there at all.
  if (auto p = ParseUsbDevice(value, place, disk)) return p;
  if (auto p = ParseOptionalBool(value, place, "mounted", disk.Mounted)) return p;
  if (value.contains("drive")) {
    DriveSetup drive;
    // The false tells ParseDrive that this drive sits on no channel, so a "unit" is an error here
    // and not a required key.
    if (auto p = ParseDrive(value.at("drive"), Join(place, "drive"), drive, false)) return p;
    disk.Drive = drive;
  }
  if (auto p = ParseSatLengths(value, place, disk)) return p;
  if (auto p = ParsePassThroughFaults(value, place, disk)) return p;
  return std::nullopt;
}

// "kernel_disks": [ ... ], in the kernel's order, no two of one name.
std::optional<Problem> ParseKernelDisks(const json& root, MachineSetup& machine) {
  if (!root.contains("kernel_disks")) return std::nullopt;
  const json& disks = root.at("kernel_disks");
  if (auto p = ExpectArray(disks, "kernel_disks")) return p;
  for (size_t i = 0; i < disks.size(); ++i) {
    KernelDiskSetup disk;
    if (auto p = ParseKernelDisk(disks[i], Item("kernel_disks", i), disk)) return p;
    for (const KernelDiskSetup& other : machine.KernelDisks) {
      // Names compare exactly; since only lower-case letters and digits get this far, two names
      // cannot differ by case alone.
      if (other.Name == disk.Name)
        return Problem{Join(Item("kernel_disks", i), "name"), QuotedText(disk.Name) + " names a disk given before"};
    }
    machine.KernelDisks.push_back(disk);
  }
  return std::nullopt;
}

// "lockdown": the mode of the kernel under the program, named as
// /sys/kernel/security/lockdown names it.
std::optional<Problem> ParseLockdown(const json& root, MachineSetup& machine) {
  if (!root.contains("lockdown")) return std::nullopt;
  const json& mode = root.at("lockdown");
  const std::string name = mode.is_string() ? mode.get<std::string>() : std::string();
  // An empty name, which also stands for a value that is not a string, equals none of the three
  // and is refused here.
  if (name != "none" && name != "integrity" && name != "confidentiality")
    return Problem{"lockdown",
                   Describe(mode) +
                       " is not a lockdown mode; name one of \"none\", \"integrity\", "
                       "\"confidentiality\""};
  // Both "integrity" and "confidentiality" count as locked down; which of the two it was is not
  // kept.
  machine.KernelLockedDown = name != "none";
  return std::nullopt;
}

// Fills the setup from the top level of the file and stops at the first problem. Each key may be
// left out, so an empty object is a valid machine file with the defaults of MachineSetup.
std::optional<Problem> ParseMachine(const json& root, MachineSetup& machine) {
  if (!root.is_object()) return Problem{"the top level", "must be a JSON object ({ ... })"};
  // "pci_bios" and "pci" are listed as known keys although nothing below reads them:
  // LoadPciSections takes them from the same root later. A new top-level key must be added here or
  // the file is refused.
  if (auto p = CheckKeys(root,
                         "",
                         {"startup_attribute",
                          "floating_bus",
                          "multiplex",
                          "pci_bios",
                          "pci",
                          "channels",
                          "kernel_disks",
                          "lockdown",
                          "drive_database"}))
    return p;
  // "drive_database": smartmontools' drive database for the USB disks, a
  // file beside the machine file or a path.
  if (root.contains("drive_database")) {
    const json& file = root.at("drive_database");
    if (!file.is_string() || file.get<std::string>().empty())
      return Problem{"drive_database", "must name a file, as \"drivedb.h\""};
    // Kept as the file writes it; Install works out the path, because the folder of the machine
    // file is not known here.
    machine.DriveDatabase = file.get<std::string>();
  }
  if (root.contains("startup_attribute")) {
    uint64_t n = 0;
    if (auto p = ParseNumber(root.at("startup_attribute"), "startup_attribute", 0, 0xFF, n)) return p;
    machine.StartupAttribute = static_cast<uint8_t>(n);
  }
  if (root.contains("floating_bus")) {
    uint64_t n = 0;
    if (auto p = ParseNumber(root.at("floating_bus"), "floating_bus", 0, 0xFF, n)) return p;
    machine.FloatingBus = static_cast<uint8_t>(n);
  }
  if (auto p = ParseMultiplex(root, machine)) return p;
  if (auto p = ParseLockdown(root, machine)) return p;
  if (auto p = ParseKernelDisks(root, machine)) return p;
  return ParseChannels(root, machine);
}

// The bytes of every drive that comes from a capture file.
std::optional<Problem> ReadCaptures(MachineSetup& machine, const std::string& folder) {
  for (size_t i = 0; i < machine.Channels.size(); ++i) {
    ChannelSetup& channel = machine.Channels[i];
    for (size_t k = 0; k < channel.Drives.size(); ++k) {
      // A reference into the setup, since the bytes read below must end up in the drive that
      // Install will see.
      DriveSetup& drive = channel.Drives[k];
      if (!drive.Capture) continue;
      const std::string at = Join(Item(Join(Item("channels", i), "drives"), k), "capture");
      SimDriveData data;
      // The channel's base port goes along because a capture may leave its record unnamed, and the
      // record is then found by that port.
      if (auto p = ReadDriveCapture(*drive.Capture, at, folder, channel.Base, data)) return p;
      drive.Drive.Captured = data;
    }
  }
  for (size_t i = 0; i < machine.KernelDisks.size(); ++i) {
    std::optional<DriveSetup>& drive = machine.KernelDisks[i].Drive;
    if (!drive || !drive->Capture) continue;
    const std::string at = Join(Join(Item("kernel_disks", i), "drive"), "capture");
    // A kernel disk has no base port to number its record by.
    if (!drive->Capture->Record)
      return Problem{Join(at, "record"), "is missing; a kernel disk's drive names its record"};
    SimDriveData data;
    if (auto p = ReadDriveCapture(*drive->Capture, at, folder, 0, data)) return p;
    drive->Drive.Captured = data;
  }
  return std::nullopt;
}

// A control block's two ports and a command block's eight overlap.
bool ControlInBlock(uint16_t control, uint16_t base) {
  // The same overlap test as for two channels, with two ports on one side and eight on the other.
  // A control block at 3F6h takes 3F6h and 3F7h: it lies inside a command block at 3F0h, but not
  // in one at 3F8h, as 3F8h is not below 3F6h + 2.
  return control < base + CommandBlockPorts && base < control + 2;
}

// No port decoded twice: no control block of the machine (a channel's, or
// one of the usual places') lies inside a command block the program may
// probe (the usual ones, and those that PCI BARs name). The program writes
// the Device/Head register there; a control block in its place would take
// that for a reset.
std::optional<Problem> CheckControlBlocksApart(const MachineSetup& setup) {
  // PciNamedChannels gets nothing from setup, which is why LoadMachineText loads the PCI sections
  // before it calls this check.
  const std::vector<PciNamedChannel> named = PciNamedChannels();
  std::vector<std::pair<uint16_t, std::string>> probed;  // a command block and who puts it there
  for (const ChannelPorts& usual : SimUsualChannels) probed.emplace_back(usual.Base, "the usual channel");
  for (const PciNamedChannel& n : named) probed.emplace_back(n.Base, "the channel that " + n.Bar + " names");
  for (size_t i = 0; i < setup.Channels.size(); ++i) {
    const uint16_t base = setup.Channels[i].Base;
    // Starts from the usual control port for this base; a PCI function that names the same command
    // block has the last word, since its BARs place the control block too.
    uint16_t control = SimUsualControl(base);
    for (const PciNamedChannel& n : named) {
      if (n.Base == base) control = n.Control;
    }
    // 0 means that no control block is known for this channel, so there is nothing that could
    // collide. Without this line ports 0 and 1 would be tested as if they were one.
    if (control == 0) continue;
    for (const auto& [block, who] : probed) {
      if (ControlInBlock(control, block)) {
        return Problem{Join(Item("channels", i), "base"),
                       Hex(base) + " has its control block at " + Hex(control) + ", inside the command block at " +
                           Hex(block) + " of " + who + "; no port can belong to both, so move one of them"};
      }
    }
  }
  // Tested apart from the file's own channels, because the program may use the usual places even
  // when "channels" does not list them. Here the BAR is what has to move, so the problem is placed
  // at "pci".
  for (const ChannelPorts& usual : SimUsualChannels) {
    for (const PciNamedChannel& n : named) {
      if (ControlInBlock(usual.Control, n.Base)) {
        return Problem{"pci",
                       n.Bar + " names a command block at " + Hex(n.Base) + ", which holds the control block at " +
                           Hex(usual.Control) + " of the usual channel at " + Hex(usual.Base) +
                           "; no port can belong to both, so move the BAR"};
      }
    }
  }
  return std::nullopt;
}

// Copies a checked setup into Machine. It has no way to report a problem, so whatever can be wrong
// with the file has to be found before this call.
void Install(const MachineSetup& setup, const std::string& folder) {
  // The console takes its attribute from the cell under the cursor: a screen
  // left blank in that attribute, as a DOS prompt in that colour leaves it.
  if (setup.StartupAttribute) {
    for (auto& row : Machine.Console.Cells) {
      for (SimCell& cell : row) cell = SimCell{' ', *setup.StartupAttribute};
    }
  }
  Machine.Ata.FloatingBus = setup.FloatingBus;
  Machine.KernelLockedDown = setup.KernelLockedDown;
  // A path that starts with a slash is taken as it is, and so is any path when the folder is
  // unknown; otherwise "drivedb.h" with the folder "/cfg" becomes "/cfg/drivedb.h". The emptiness
  // test also guards the look at character 0.
  if (!setup.DriveDatabase.empty())
    Machine.DriveDatabase =
        setup.DriveDatabase[0] == '/' || folder.empty() ? setup.DriveDatabase : folder + "/" + setup.DriveDatabase;
  for (const auto& [function, answer] : setup.Multiplex) Machine.Multiplex.Answers[function] = answer;
  for (const ChannelSetup& channel : setup.Channels) {
    // The channel goes in before its drives, which are added by its base port.
    SimAddChannel(channel.Base);
    if (channel.HeldByDriver) Machine.Ata.HeldByDriver.insert(channel.Base);
    for (const DriveSetup& d : channel.Drives) SimAddDrive(channel.Base, d.Unit, d.Drive);
  }
  for (const KernelDiskSetup& k : setup.KernelDisks) {
    // The pointer is null for a disk without an ATA drive behind it. The disks are added in the
    // order of the file, which stands for the kernel's own order.
    SimKernelDisk& disk = SimAddKernelDisk(k.Name, k.Bus, k.Drive ? &k.Drive->Drive : nullptr);
    disk.Faults = k.Faults;
    disk.Takes16 = k.Takes16;
    disk.Takes12 = k.Takes12;
    disk.Mounted = k.Mounted;
    // OnPci and UsbIdKnown tell that the numbers were given: bus 0 or vendor 0 alone could not be
    // told apart from a key left out.
    if (k.Pci) {
      disk.OnPci = true;
      disk.PciBus = (*k.Pci)[0];
      disk.PciDevFn = (*k.Pci)[1];
    }
    if (k.UsbId) {
      disk.UsbIdKnown = true;
      disk.UsbVendor = (*k.UsbId)[0];
      disk.UsbProduct = (*k.UsbId)[1];
      disk.UsbRevision = (*k.UsbId)[2];
    }
  }
}

}  // namespace

// Returns true once the whole file is in Machine, or false with the reason in error. The folder is
// where the relative names of capture files and of the drive database start; an empty one leaves
// the database's name as written.
bool LoadMachineText(const std::string& text, std::string& error, const std::string& folder) {
  error.clear();
  // Runs before nlohmann's parser, which would quietly keep just one of two equal keys in an
  // object.
  if (auto p = CheckSyntax(text)) {
    error = Message(*p);
    return false;
  }
  // The text is good JSON with distinct keys: nlohmann's parser takes it
  // whole. Whatever it or the readers below might still throw is a fault
  // of the file too, and told as one.
  try {
    const json root = json::parse(text);
    MachineSetup setup;
    if (auto p = ParseMachine(root, setup)) {
      error = Message(*p);
      return false;
    }
    // Still works on the setup alone, so an unreadable capture is reported before Machine is
    // touched.
    if (auto p = ReadCaptures(setup, folder)) {
      error = Message(*p);
      return false;
    }
    // The PCI sections go straight into Machine.Pci; put it back when they fail.
    SimPci pciBefore = Machine.Pci;
    if (!LoadPciSections(root, error)) {
      Machine.Pci = pciBefore;
      return false;
    }
    // Has to wait until the PCI sections are loaded, as their BARs name some of the command
    // blocks. By then Machine.Pci has already changed, so a problem here must put it back as well.
    if (auto p = CheckControlBlocksApart(setup)) {
      Machine.Pci = pciBefore;
      error = Message(*p);
      return false;
    }
    // No problem can be returned from here on. The PCI control blocks go in last, after the file's
    // channels and drives.
    Install(setup, folder);
    InstallPciControlBlocks();
    return true;
  } catch (const json::exception& e) {
    // The library's message may quote raw bytes of the file, so it goes through EscapedText before
    // it is shown.
    error = "cannot be read as a machine file: " + EscapedText(e.what());
  } catch (const std::bad_alloc&) {
    error = "there is not enough memory to hold the machine file";
  }
  return false;
}

// Reads the file and loads its text, with the file's own folder as the start for relative names:
// "/cfg/pc.json" gives "/cfg", a bare "pc.json" gives an empty folder. When the read fails, &&
// skips LoadMachineText, which would clear the error that the read has just set.
bool LoadMachineFile(const std::string& path, std::string& error) {
  std::string text;
  return ReadMachineFile(path, text, error) &&
         LoadMachineText(text, error, std::filesystem::path(path).parent_path().string());
}
