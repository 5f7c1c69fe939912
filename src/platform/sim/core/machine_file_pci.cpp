/*
 * Fills the simulated PC's PCI state, Machine.Pci, from the "pci_bios" and "pci" sections of a
 * JSON machine file. LoadPciSections clears the old state and hands each section to a loader; the
 * loaders pass numbers through ReadNumber, and the first mistake stops the load with false and a
 * message that starts with its place, such as "pci[0].bars[2]". InstallPciControlBlocks is a
 * separate step that joins the loaded functions to the ATA channels, so both must be in place
 * before it runs.
 */
#include "platform/sim/core/machine_file_pci.h"

#include <cstdint>
#include <cstdio>
#include <set>

#include "platform/sim/core/sim_machine.h"

namespace {

using nlohmann::json;

std::string Hex(uint64_t v) {
  char buf[24];
  std::snprintf(buf, sizeof buf, "%llXh", static_cast<unsigned long long>(v));
  return buf;
}

// A number of the machine file: a JSON integer, or hexadecimal digits with
// an h suffix ("1F0h"). False, with error set, when it is neither or lies
// outside 0 to max.
bool ReadNumber(const json& value, const std::string& place, uint32_t max, uint32_t& out,
                std::string& error) {
  // With max 255 this reads "a number from 0 to 255 (0h to FFh)".
  const std::string range =
      "a number from 0 to " + std::to_string(max) + " (0h to " + Hex(max) + ")";
  uint64_t n = 0;
  // The unsigned test has to come first, because is_number_integer is true for unsigned values as
  // well; a parsed number that reaches the second branch is negative.
  if (value.is_number_unsigned()) {
    n = value.get<uint64_t>();
  } else if (value.is_number_integer()) {
    error = place + ": " + std::to_string(value.get<int64_t>()) + " is out of range; use " + range;
    return false;
  } else if (value.is_string()) {
    const std::string& s = value.get_ref<const std::string&>();
    // Two characters at least, so that a lone "h" is not taken for zero.
    bool ok = s.size() >= 2 && (s.back() == 'h' || s.back() == 'H');
    // Stops short of the suffix. "1F0h" runs through 1, 31 and 496.
    for (size_t i = 0; ok && i + 1 < s.size(); ++i) {
      const char c = s[i];
      int digit = c >= '0' && c <= '9'   ? c - '0'
                  : c >= 'A' && c <= 'F' ? c - 'A' + 10
                  : c >= 'a' && c <= 'f' ? c - 'a' + 10
                                         : -1;
      if (digit < 0) ok = false;
      else n = n * 16 + static_cast<uint64_t>(digit);
      // Checked after each digit, so n is at most FFFFFFFFh before the next multiplication and a
      // long string cannot overflow 64 bits.
      if (n > 0xFFFFFFFFull) ok = false;
    }
    if (!ok) {
      error = place + ": \"" + s +
              "\" is not a number; write a JSON integer or hexadecimal digits with an h suffix, "
              "like \"1F0h\"";
      return false;
    }
  } else {
    error = place + ": must be a JSON integer or a hexadecimal string with an h suffix, like \"1F0h\"";
    return false;
  }
  if (n > max) {
    error = place + ": " + std::to_string(n) + " (" + Hex(n) + ") is out of range; use " + range;
    return false;
  }
  out = static_cast<uint32_t>(n);
  return true;
}

// Refuses a key outside the known set, so that a misspelt optional key is reported instead of
// silently leaving its default. The set is sorted, so the message lists the allowed keys in
// alphabetical order.
bool CheckKeys(const json& object, const std::string& place, const std::set<std::string>& known,
               std::string& error) {
  if (!object.is_object()) {
    error = place + ": must be a JSON object ({ ... })";
    return false;
  }
  for (auto it = object.begin(); it != object.end(); ++it) {
    if (!known.count(it.key())) {
      std::string list;
      for (const std::string& k : known) list += (list.empty() ? "\"" : ", \"") + k + "\"";
      error = place + "." + it.key() + ": unknown key; the keys allowed here are " + list;
      return false;
    }
  }
  return true;
}

// Reads object[key] when present; otherwise leaves out as it is. A missing
// key is an error only when required.
bool Field(const json& object, const std::string& place, const char* key, uint32_t max,
           bool required, uint32_t& out, std::string& error) {
  auto it = object.find(key);
  if (it == object.end()) {
    if (!required) return true;
    error = place + "." + key + ": is missing";
    return false;
  }
  return ReadNumber(*it, place + "." + key, max, out, error);
}

// A register number of the configuration space, written as a key ("40h").
bool RegisterKey(const std::string& key, const std::string& place, uint8_t& reg,
                 std::string& error) {
  // The key is wrapped as a JSON string and so takes the hexadecimal branch: "40h" gives 64, while
  // "40" without the suffix is an error.
  uint32_t n;
  if (!ReadNumber(json(key), place, 0xFF, n, error)) return false;
  reg = static_cast<uint8_t>(n);
  return true;
}

// The section's presence is what turns the BIOS on: an empty object gives a BIOS with last bus 0
// and status 0. Machine is changed only after both fields have been read.
bool LoadPciBios(const json& section, std::string& error) {
  const std::string place = "pci_bios";
  if (!CheckKeys(section, place, {"last_bus", "status"}, error)) return false;
  SimPciBios& bios = Machine.Pci.Bios;
  uint32_t lastBus = 0, status = 0;
  if (!Field(section, place, "last_bus", 0xFF, false, lastBus, error)) return false;
  if (!Field(section, place, "status", 0xFF, false, status, error)) return false;
  bios.Present = true;
  bios.LastBus = static_cast<uint8_t>(lastBus);
  bios.Status = static_cast<uint8_t>(status);
  return true;
}

// Takes "fail" in two forms: a single status, which applies to all reads, or an object that maps
// registers to statuses.
bool LoadFailures(const json& fail, const std::string& place, SimPciFunction& f,
                  std::string& error) {
  if (!fail.is_object()) {
    // One status for every read of the function.
    uint32_t status;
    if (!ReadNumber(fail, place, 0xFF, status, error)) return false;
    f.AllReadsFail = SimPciReadFailure{static_cast<uint8_t>(status), {}};
    return true;
  }
  for (auto it = fail.begin(); it != fail.end(); ++it) {
    const std::string at = place + "." + it.key();
    uint8_t reg;
    uint32_t status;
    if (!RegisterKey(it.key(), at, reg, error)) return false;
    if (!ReadNumber(it.value(), at, 0xFF, status, error)) return false;
    // "Ah" and "0Ah" are different JSON keys for the same register; the one visited later replaces
    // the other.
    f.FailedReads[reg] = SimPciReadFailure{static_cast<uint8_t>(status), {}};
  }
  return true;
}

// Builds the function in a local and stores it as the last step, so an entry with a mistake adds
// nothing to Machine. Entries before it in the list stay stored.
bool LoadFunction(const json& entry, const std::string& place, std::string& error) {
  if (!CheckKeys(entry, place,
                 {"bus", "device", "function", "vendor_id", "device_id", "class", "subclass",
                  "prog_if", "header_type", "irq", "bars", "config", "fail"},
                 error))
    return false;
  // These zeros are the values of the optional keys left out, since Field does not touch its
  // output for them.
  uint32_t bus = 0, device = 0, function = 0, vendorId = 0, deviceId = 0;
  uint32_t classCode = 0, subClass = 0, progIf = 0, headerType = 0, irq = 0;
  // The chain stops at the first failure, so error holds the message for that field. The limits on
  // device (31) and function (7) are those of a PCI address.
  if (!Field(entry, place, "bus", 0xFF, false, bus, error) ||
      !Field(entry, place, "device", 31, true, device, error) ||
      !Field(entry, place, "function", 7, false, function, error) ||
      !Field(entry, place, "vendor_id", 0xFFFF, true, vendorId, error) ||
      !Field(entry, place, "device_id", 0xFFFF, true, deviceId, error) ||
      !Field(entry, place, "class", 0xFF, false, classCode, error) ||
      !Field(entry, place, "subclass", 0xFF, false, subClass, error) ||
      !Field(entry, place, "prog_if", 0xFF, false, progIf, error) ||
      !Field(entry, place, "header_type", 0xFF, false, headerType, error) ||
      !Field(entry, place, "irq", 0xFF, false, irq, error))
    return false;
  const SimPciAddress at{static_cast<uint8_t>(bus), static_cast<uint8_t>(device),
                         static_cast<uint8_t>(function)};
  // Without this check a second entry for the same address would replace the first at the
  // assignment below.
  if (Machine.Pci.Functions.count(at)) {
    error = place + ": bus " + std::to_string(bus) + ", device " + std::to_string(device) +
            ", function " + std::to_string(function) + " is already listed; give each function once";
    return false;
  }
  SimPciFunction f;
  f.Identity(static_cast<uint16_t>(vendorId), static_cast<uint16_t>(deviceId));
  f.Class(static_cast<uint8_t>(classCode), static_cast<uint8_t>(subClass),
          static_cast<uint8_t>(progIf));
  f.HeaderType(static_cast<uint8_t>(headerType));
  f.Irq(static_cast<uint8_t>(irq));
  if (auto bars = entry.find("bars"); bars != entry.end()) {
    if (!bars->is_array() || bars->size() > 6) {
      error = place + ".bars: must be a JSON list of at most 6 numbers, BAR0 first";
      return false;
    }
    // The list position is the BAR number, so an unused BAR ahead of a used one has to be written
    // as 0.
    for (size_t i = 0; i < bars->size(); ++i) {
      uint32_t bar;
      if (!ReadNumber((*bars)[i], place + ".bars[" + std::to_string(i) + "]", 0xFFFFFFFF, bar,
                      error))
        return false;
      f.Bar(static_cast<int>(i), bar);
    }
  }
  if (auto config = entry.find("config"); config != entry.end()) {
    if (!config->is_object()) {
      error = place + ".config: must be a JSON object of register: byte, like { \"40h\": \"12h\" }";
      return false;
    }
    // Applied after the identity, class and BARs, so the raw bytes come last where both name the
    // same register.
    for (auto it = config->begin(); it != config->end(); ++it) {
      const std::string where = place + ".config." + it.key();
      uint8_t reg;
      uint32_t byte;
      if (!RegisterKey(it.key(), where, reg, error)) return false;
      if (!ReadNumber(it.value(), where, 0xFF, byte, error)) return false;
      f.SetByte(reg, static_cast<uint8_t>(byte));
    }
  }
  if (auto fail = entry.find("fail"); fail != entry.end())
    if (!LoadFailures(*fail, place + ".fail", f, error)) return false;
  Machine.Pci.Functions[at] = f;
  return true;
}

}  // namespace

bool LoadPciSections(const json& machine, std::string& error) {
  // Reset before anything is read: a machine file without these sections leaves no functions
  // behind from an earlier load, and the duplicate check sees this file's entries alone.
  Machine.Pci.Bios = SimPciBios{};
  Machine.Pci.Functions.clear();
  if (auto bios = machine.find("pci_bios"); bios != machine.end())
    if (!LoadPciBios(*bios, error)) return false;
  if (auto pci = machine.find("pci"); pci != machine.end()) {
    if (!pci->is_array()) {
      error = "pci: must be a JSON list of PCI functions ([ ... ])";
      return false;
    }
    for (size_t i = 0; i < pci->size(); ++i)
      if (!LoadFunction((*pci)[i], "pci[" + std::to_string(i) + "]", error)) return false;
  }
  return true;
}

// Gives each ATA channel the control port that its controller's BARs name. It matches channels by
// command block address and creates none, so a BAR pair without a channel is passed over.
void InstallPciControlBlocks() {
  for (const auto& [at, f] : Machine.Pci.Functions) {
    // Offset 0Bh holds the base class, and 01h is mass storage; the subclass is not looked at.
    if (f.Config[0x0B] != 0x01) continue;
    for (int channel = 0; channel < 2; ++channel) {
      uint32_t command = 0, control = 0;
      for (int i = 0; i < 4; ++i) {
        // The BARs are little-endian. Channel 0 uses the pair at 10h and 14h, channel 1 the pair
        // at 18h and 1Ch; bytes 71h 01h 00h 00h make 171h.
        command |= uint32_t{f.Config[0x10 + 8 * channel + i]} << (8 * i);
        control |= uint32_t{f.Config[0x14 + 8 * channel + i]} << (8 * i);
      }
      // Bit 0 marks an I/O BAR, so a memory BAR or one left at 0 is skipped.
      if (!(command & 1)) continue;
      // Subtracting 1 clears that marker: 1F1h finds the channel at 1F0h.
      auto it = Machine.Ata.Channels.find(static_cast<uint16_t>(command - 1));
      if (it == Machine.Ata.Channels.end()) continue;
      // The control register sits at offset 2 of its block: 3F5h loses the marker to give 3F4h,
      // and the port becomes 3F6h. Without an I/O BAR here, Control is set to 0, replacing what
      // the channel had.
      it->second.Control = (control & 1) ? static_cast<uint16_t>(control - 1 + 2) : 0;
    }
  }
}
