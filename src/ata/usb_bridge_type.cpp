/*
 * Picks the device type out of a preset string and turns that type into the protocol and
 * parameters of a bridge. The readers work alike: each gets its own copy of the view and eats it
 * from the front, Take removing a fixed part and ReadNumber demanding that all the rest be digits,
 * so trailing text makes a type unknown. ReadUsbBridgeType chooses the reader by prefix or whole
 * word and sets the protocol back when the reader fails.
 */
#include "ata/usb_bridge_type.h"

#include <cstdint>

namespace {

// smartctl reads an option's argument with %80[^ ].
constexpr size_t PresetArgumentLimit = 80;

bool IsScanfSpace(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\v' || c == '\f' || c == '\r'; }

// text starts with prefix: the prefix taken off.
bool Take(std::string_view& text, std::string_view prefix) {
  // substr stops at the end of text, so a text shorter than prefix simply compares unequal. On a
  // mismatch text is left whole, which lets callers try an optional part and ignore the result.
  if (text.substr(0, prefix.size()) != prefix) return false;
  text.remove_prefix(prefix.size());
  return true;
}

// Digits of base 10 or 16, all of text, no more than limit.
bool ReadNumber(std::string_view text, unsigned base, uint32_t limit, unsigned& value) {
  if (text.empty()) return false;
  uint64_t sum = 0;
  for (char c : text) {
    unsigned digit = 0;
    if (c >= '0' && c <= '9') {
      digit = static_cast<unsigned>(c - '0');
    } else if (base == 16 && c >= 'a' && c <= 'f') {
      digit = static_cast<unsigned>(c - 'a' + 10);
    } else if (base == 16 && c >= 'A' && c <= 'F') {
      digit = static_cast<unsigned>(c - 'A' + 10);
    } else {
      return false;
    }
    sum = sum * base + digit;
    // Checked after each digit, so sum is at most limit before the next multiplication and 64 bits
    // are enough even for a limit of 0xFFFFFFFF. value is written only on success.
    if (sum > limit) return false;
  }
  value = static_cast<unsigned>(sum);
  return true;
}

// sat[,auto][,N], N 0 or 16 (the 16-byte command) or 12. ",auto" asks
// smartctl to check the INQUIRY vendor first, which a USB bridge answers
// with its own: the length is what counts here.
bool ReadSat(std::string_view rest, UsbBridge& bridge) {
  Take(rest, ",auto");
  unsigned length = 0;
  // For ",12" the comma is taken and 12 read. An empty rest leaves length 0, which gives Sat16,
  // and ",13" passes the limit of 16 here but is refused by the next line.
  if (!rest.empty() && !(Take(rest, ",") && ReadNumber(rest, 10, 16, length))) return false;
  if (length != 0 && length != 12 && length != 16) return false;
  bridge.Protocol = length == 12 ? UsbBridgeProtocol::Sat12 : UsbBridgeProtocol::Sat16;
  return true;
}

// usbjmicron[,p][,x][,PORT], PORT 0 or 1.
bool ReadJMicron(std::string_view rest, UsbBridge& bridge) {
  // The order of the parts is fixed: with ",x,p" the first Take finds nothing, the second leaves
  // ",p", and that fails as a port number.
  bridge.ProlificForm = Take(rest, ",p");
  bridge.Commands48Bit = Take(rest, ",x");
  bridge.Port = bridge.ProlificForm ? JMicronPort::Port0 : JMicronPort::Probe;
  if (!rest.empty()) {
    unsigned port = 0;
    if (!(Take(rest, ",") && ReadNumber(rest, 10, 1, port))) return false;
    bridge.Port = port == 0 ? JMicronPort::Port0 : JMicronPort::Port1;
  }
  bridge.Protocol = UsbBridgeProtocol::JMicron;
  return true;
}

// usbcypress[,0xNN], the ATACB's first byte.
bool ReadCypress(std::string_view rest, UsbBridge& bridge) {
  bridge.CypressSignature = CypressDefaultSignature;
  if (!rest.empty()) {
    unsigned signature = 0;
    if (!(Take(rest, ",0x") && ReadNumber(rest, 16, 0xFF, signature))) return false;
    bridge.CypressSignature = static_cast<uint8_t>(signature);
  }
  bridge.Protocol = UsbBridgeProtocol::Cypress;
  return true;
}

// sntjmicron[,0xNSID], sntasmedia, sntrealtek.
bool ReadNvmeBridge(std::string_view type, UsbBridge& bridge) {
  unsigned namespaceId = 0;
  // type is this function's own copy, so eating it does not disturb the caller. The namespace
  // number is only checked for its form and 32-bit range.
  const bool named = type == "sntasmedia" || type == "sntrealtek" ||
                     (Take(type, "sntjmicron") &&
                      (type.empty() || (Take(type, ",0x") && ReadNumber(type, 16, 0xFFFFFFFF, namespaceId))));
  if (named) bridge.Protocol = UsbBridgeProtocol::NvmeBridge;
  return named;
}

}  // namespace

bool ReadUsbPresets(std::string_view presets, std::string& type) {
  type.clear();
  size_t at = 0;
  for (;;) {
    while (at < presets.size() && (presets[at] == ' ' || presets[at] == '\t')) ++at;
    if (at == presets.size()) return true;
    if (presets[at] != '-' || at + 1 == presets.size() || presets[at + 1] != 'd') return false;
    at += 2;
    while (at < presets.size() && IsScanfSpace(presets[at])) ++at;
    // A tab does not end an argument, only a space does. One cut at 80 characters leaves its 81st
    // to the next round, which refuses it unless it is a blank or begins another -d.
    const size_t start = at;
    while (at < presets.size() && presets[at] != ' ' && at - start < PresetArgumentLimit) ++at;
    if (at == start) return false;
    // Each -d replaces the one before. When a later option is refused, type still holds the
    // earlier argument, so it counts only if the function returns true.
    type.assign(presets.substr(start, at - start));
  }
}

bool ReadUsbBridgeType(std::string_view type, UsbBridge& bridge) {
  bridge.Protocol = UsbBridgeProtocol::Unknown;
  bool known = false;
  // rest is eaten while type stays whole for the comparisons with full words; a failed Take leaves
  // rest intact for the next prefix.
  std::string_view rest = type;
  if (type.empty()) {
    bridge.Protocol = UsbBridgeProtocol::Unsupported;
    known = true;
  } else if (Take(rest, "sat")) {
    known = ReadSat(rest, bridge);
  } else if (Take(rest, "usbjmicron")) {
    known = ReadJMicron(rest, bridge);
  } else if (Take(rest, "usbcypress")) {
    known = ReadCypress(rest, bridge);
  } else if (type == "usbsunplus") {
    bridge.Protocol = UsbBridgeProtocol::Sunplus;
    known = true;
  } else if (type == "usbprolific") {
    bridge.Protocol = UsbBridgeProtocol::Prolific;
    known = true;
  } else {
    known = ReadNvmeBridge(type, bridge);
  }
  if (!known) {
    // Only the protocol is put back: a JMicron type refused for its port has already written
    // ProlificForm and Commands48Bit.
    bridge.Protocol = UsbBridgeProtocol::Unknown;
    bridge.UnknownBecause = UsbBridgeUnknown::UnknownType;
  }
  return known;
}
