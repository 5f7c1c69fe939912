/*
 * Reads the "pci_bios" and "pci" sections of a machine file into Machine.Pci and links the result
 * to the ATA channels. LoadPciSections clears the old state, then LoadSections goes down through
 * the functions and their keys; the first Problem found ends the reading and comes back up as one
 * line of text. After that, PciNamedChannels lists the I/O channels that the functions' base
 * address registers name, and InstallPciControlBlocks copies their control ports to the ATA
 * channels with the same base. That last step therefore needs both the PCI functions and the ATA
 * channels in Machine.
 */
#include "platform/sim/machine_file/machine_file_pci.h"

#include <algorithm>
#include <cstdint>
#include <optional>

#include "ata/pci_channel_rule.h"
#include "platform/pci_drivers.h"
#include "platform/sim/machine_file/machine_file_values.h"
#include "platform/sim/model/sim_machine.h"

namespace {

using namespace machine_file;
using nlohmann::json;

// A number from 0 to max.
std::optional<Problem> ReadNumber(const json& value, const std::string& place, uint32_t max, uint32_t& out) {
  uint64_t n = 0;
  if (auto p = ParseNumber(value, place, 0, max, n)) return p;
  // ParseNumber has held n to max, itself a 32-bit value, so the cast loses nothing.
  out = static_cast<uint32_t>(n);
  return std::nullopt;
}

// Reads object[key] when present; otherwise leaves out as it is. A missing
// key is an error only when required.
std::optional<Problem> Field(const json& object, const std::string& place, const char* key, uint32_t max, bool required,
                             uint32_t& out) {
  auto it = object.find(key);
  if (it == object.end()) {
    // The value the caller gave out beforehand serves as the default, which is why the callers
    // start their variables at 0.
    if (!required) return std::nullopt;
    return Problem{Join(place, key), "is missing"};
  }
  return ReadNumber(*it, Join(place, key), max, out);
}

// A register number of the configuration space, written as a key ("40h").
std::optional<Problem> RegisterKey(const std::string& key, const std::string& place, uint8_t& reg) {
  uint32_t n = 0;
  // A JSON key is a plain string; wrapped in a json value it goes through the same number rules as
  // the values do, so "40h" gives register 64.
  if (auto p = ReadNumber(json(key), place, 0xFF, n)) return p;
  reg = static_cast<uint8_t>(n);
  return std::nullopt;
}

// The section's presence is what makes the BIOS present: an empty object is enough, with last bus
// 0 and status 0.
std::optional<Problem> LoadPciBios(const json& section) {
  const std::string place = "pci_bios";
  if (auto p = ExpectObject(section, place)) return p;
  if (auto p = CheckKeys(section, place, {"last_bus", "status"})) return p;
  SimPciBios& bios = Machine.Pci.Bios;
  uint32_t lastBus = 0, status = 0;
  if (auto p = Field(section, place, "last_bus", 0xFF, false, lastBus)) return p;
  if (auto p = Field(section, place, "status", 0xFF, false, status)) return p;
  // The BIOS is written only once both keys have been read, so a bad "status" does not leave it
  // present with half its values.
  bios.Present = true;
  bios.LastBus = static_cast<uint8_t>(lastBus);
  bios.Status = static_cast<uint8_t>(status);
  return std::nullopt;
}

// "fail" has two forms. A number sets AllReadsFail; an object gives a status per register, so {
// "40h": 1 } sets FailedReads[64] to status 1 and leaves the other registers alone. A value of
// another type goes to ReadNumber as well, which reports it.
std::optional<Problem> LoadFailures(const json& fail, const std::string& place, SimPciFunction& f) {
  if (!fail.is_object()) {
    // One status for every read of the function.
    uint32_t status = 0;
    if (auto p = ReadNumber(fail, place, 0xFF, status)) return p;
    f.AllReadsFail = SimPciReadFailure{static_cast<uint8_t>(status), {}};
    return std::nullopt;
  }
  for (auto it = fail.begin(); it != fail.end(); ++it) {
    const std::string at = Join(place, it.key());
    uint8_t reg = 0;
    uint32_t status = 0;
    if (auto p = RegisterKey(it.key(), at, reg)) return p;
    if (auto p = ReadNumber(it.value(), at, 0xFF, status)) return p;
    f.FailedReads[reg] = SimPciReadFailure{static_cast<uint8_t>(status), {}};
  }
  return std::nullopt;
}

// "bars": the base address registers from BAR0 on.
std::optional<Problem> LoadBars(const json& bars, const std::string& place, SimPciFunction& f) {
  // Six is the number of base address registers in a PCI header of type 0. The position in the
  // list is the BAR's number and no item can be skipped, so a function that uses only BAR4 is
  // written as four zeros and then its value.
  if (!bars.is_array() || bars.size() > 6)
    return Problem{place, "must be a JSON list of at most 6 numbers, BAR0 first"};
  for (size_t i = 0; i < bars.size(); ++i) {
    uint32_t bar = 0;
    if (auto p = ReadNumber(bars[i], Item(place, i), 0xFFFFFFFF, bar)) return p;
    f.Bar(static_cast<int>(i), bar);
  }
  return std::nullopt;
}

// "bar_sizes": the addresses each BAR decodes from BAR0 on, as the platform
// tells them; the BARs not listed keep SimDefaultBarSizes.
std::optional<Problem> LoadBarSizes(const json& sizes, const std::string& place, SimPciFunction& f) {
  if (!sizes.is_array() || sizes.size() > 6)
    return Problem{place, "must be a JSON list of at most 6 numbers, the size of BAR0 first"};
  for (size_t i = 0; i < sizes.size(); ++i) {
    uint32_t size = 0;
    if (auto p = ReadNumber(sizes[i], Item(place, i), 0xFFFFFFFF, size)) return p;
    f.BarSize(static_cast<int>(i), size);
  }
  return std::nullopt;
}

// "config": single bytes of the configuration space, by register.
std::optional<Problem> LoadConfig(const json& config, const std::string& place, SimPciFunction& f) {
  if (!config.is_object()) return Problem{place, "must be a JSON object of register: byte, like { \"40h\": \"12h\" }"};
  for (auto it = config.begin(); it != config.end(); ++it) {
    const std::string where = Join(place, it.key());
    uint8_t reg = 0;
    uint32_t byte = 0;
    if (auto p = RegisterKey(it.key(), where, reg)) return p;
    if (auto p = ReadNumber(it.value(), where, 0xFF, byte)) return p;
    f.SetByte(reg, static_cast<uint8_t>(byte));
  }
  return std::nullopt;
}

// "driver": the kernel driver bound to the function, as its sysfs driver
// link names it.
std::optional<Problem> LoadDriver(const json& driver, const std::string& place, SimPciFunction& f) {
  // A value that is not a string becomes the empty name, which the check below refuses with the
  // same message.
  const std::string name = driver.is_string() ? driver.get<std::string>() : std::string();
  // Range tests do not depend on the locale and, unlike std::islower, are defined for negative
  // char values too.
  const bool plain = std::all_of(name.begin(), name.end(), [](char c) {
    return (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '_' || c == '-';
  });
  // all_of is true for an empty range, so the empty name needs its own test.
  if (name.empty() || name.size() > PciDriverNameLength || !plain)
    return Problem{place,
                   "must be a driver's name: 1 to " + std::to_string(PciDriverNameLength) +
                       " lower-case letters, digits, '_' and '-', like \"ahci\""};
  f.Driver = name;
  return std::nullopt;
}

// The keys of a function beyond its identity and class, each when present.
std::optional<Problem> LoadFunctionSections(const json& entry, const std::string& place, SimPciFunction& f) {
  // The sections are applied in this fixed order, whatever their order in the file; the bytes of
  // "config", for one, are set after "bars".
  if (auto bars = entry.find("bars"); bars != entry.end())
    if (auto p = LoadBars(*bars, Join(place, "bars"), f)) return p;
  if (auto sizes = entry.find("bar_sizes"); sizes != entry.end())
    if (auto p = LoadBarSizes(*sizes, Join(place, "bar_sizes"), f)) return p;
  if (auto config = entry.find("config"); config != entry.end())
    if (auto p = LoadConfig(*config, Join(place, "config"), f)) return p;
  if (auto fail = entry.find("fail"); fail != entry.end())
    if (auto p = LoadFailures(*fail, Join(place, "fail"), f)) return p;
  if (auto driver = entry.find("driver"); driver != entry.end())
    if (auto p = LoadDriver(*driver, Join(place, "driver"), f)) return p;
  return std::nullopt;
}

// Builds one function in a local SimPciFunction and stores it in Machine only when each of its
// keys has been read, so a bad entry adds nothing to the map.
std::optional<Problem> LoadFunction(const json& entry, const std::string& place) {
  if (auto p = ExpectObject(entry, place)) return p;
  if (auto p = CheckKeys(entry,
                         place,
                         {"bus",
                          "device",
                          "function",
                          "vendor_id",
                          "device_id",
                          "class",
                          "subclass",
                          "prog_if",
                          "header_type",
                          "irq",
                          "bars",
                          "bar_sizes",
                          "config",
                          "fail",
                          "driver"}))
    return p;
  uint32_t bus = 0, device = 0, function = 0, vendorId = 0, deviceId = 0;
  uint32_t classCode = 0, subClass = 0, progIf = 0, headerType = 0, irq = 0;
  // The limits of the address follow PCI: 8 bits of bus, 5 of device (0 to 31) and 3 of function
  // (0 to 7). Only the device number and the two IDs are required; the other numbers default to 0.
  if (auto p = Field(entry, place, "bus", 0xFF, false, bus)) return p;
  if (auto p = Field(entry, place, "device", 31, true, device)) return p;
  if (auto p = Field(entry, place, "function", 7, false, function)) return p;
  if (auto p = Field(entry, place, "vendor_id", 0xFFFF, true, vendorId)) return p;
  if (auto p = Field(entry, place, "device_id", 0xFFFF, true, deviceId)) return p;
  if (auto p = Field(entry, place, "class", 0xFF, false, classCode)) return p;
  if (auto p = Field(entry, place, "subclass", 0xFF, false, subClass)) return p;
  if (auto p = Field(entry, place, "prog_if", 0xFF, false, progIf)) return p;
  if (auto p = Field(entry, place, "header_type", 0xFF, false, headerType)) return p;
  if (auto p = Field(entry, place, "irq", 0xFF, false, irq)) return p;
  const SimPciAddress at{static_cast<uint8_t>(bus), static_cast<uint8_t>(device), static_cast<uint8_t>(function)};
  // The parsed numbers are compared, not the text: an entry with only "device": 31 and one that
  // also gives "bus": 0 and "function": 0 are the same function, and the second is refused.
  // Without this test it would silently replace the first.
  if (Machine.Pci.Functions.count(at)) {
    return Problem{place,
                   "bus " + std::to_string(bus) + ", device " + std::to_string(device) + ", function " +
                       std::to_string(function) + " is already listed; give each function once"};
  }
  SimPciFunction f;
  f.Identity(static_cast<uint16_t>(vendorId), static_cast<uint16_t>(deviceId));
  f.Class(static_cast<uint8_t>(classCode), static_cast<uint8_t>(subClass), static_cast<uint8_t>(progIf));
  f.HeaderType(static_cast<uint8_t>(headerType));
  f.Irq(static_cast<uint8_t>(irq));
  if (auto p = LoadFunctionSections(entry, place, f)) return p;
  Machine.Pci.Functions[at] = f;
  return std::nullopt;
}

// Both sections are optional. find() gives end() for a value that is not an object, so such a
// machine counts as one without either section.
std::optional<Problem> LoadSections(const json& machine) {
  if (auto bios = machine.find("pci_bios"); bios != machine.end())
    if (auto p = LoadPciBios(*bios)) return p;
  if (auto pci = machine.find("pci"); pci != machine.end()) {
    if (!pci->is_array()) return Problem{"pci", "must be a JSON list of PCI functions ([ ... ])"};
    for (size_t i = 0; i < pci->size(); ++i)
      if (auto p = LoadFunction((*pci)[i], Item("pci", i))) return p;
  }
  return std::nullopt;
}

}  // namespace

bool LoadPciSections(const json& machine, std::string& error) {
  // Clearing first keeps an earlier machine's functions from staying behind or being taken for
  // duplicates of the new ones. On failure the functions read before the problem remain, so a
  // caller that must keep the old Machine has to restore it itself.
  Machine.Pci.Bios = SimPciBios{};
  Machine.Pci.Functions.clear();
  if (auto p = LoadSections(machine)) {
    error = Message(*p);
    return false;
  }
  return true;
}

// Gives one entry per channel that SimForEachPciIoChannel reports, with its source in words for
// messages, such as "BAR0 of bus 0, device 31, function 1".
std::vector<PciNamedChannel> PciNamedChannels() {
  std::vector<PciNamedChannel> named;
  SimForEachPciIoChannel(
      Machine.Pci,
      [&](const SimPciAddress& at, const PciChannelBars& channel, uint32_t commandBar, uint32_t controlBar) {
        // A control BAR without the I/O space bit names no port, and Control is then 0.
        named.push_back({ChannelBase(commandBar),
                         static_cast<uint16_t>((controlBar & PciBarIoSpace) ? ChannelControlPort(controlBar) : 0),
                         "BAR" + std::to_string(channel.Command) + " of bus " + std::to_string(at.Bus) + ", device " +
                             std::to_string(at.Device) + ", function " + std::to_string(at.Function)});
      });
  return named;
}

// Channels whose base no PCI function names keep the control port they have. If two functions name
// the same base, the later one in the list wins.
void InstallPciControlBlocks() {
  for (const PciNamedChannel& named : PciNamedChannels()) {
    auto it = Machine.Ata.Channels.find(named.Base);
    // find() is used instead of [] because a PCI function may name a base where the machine has no
    // ATA channel, and [] would add an empty one there.
    if (it != Machine.Ata.Channels.end()) it->second.Control = named.Control;
  }
}
