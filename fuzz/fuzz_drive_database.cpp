// smartmontools' drive database read from any text, and the -d types of
// its USB entries. Properties: no crash, hang or sanitizer report; a text
// refused keeps no entry and names a line of the text; a text read gives
// the same entries again when they are written back as string literals;
// a USB entry's type is one word of at most 80 characters, and a type read
// as a protocol gives Unknown only when it says it is not known.
// (The regular expressions are left to glibc: a database names its own.)
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

#include "ata/drive_database.h"
#include "ata/usb_bridge_choice.h"
#include "ata/usb_bridge_type.h"

namespace {

void Check(bool holds) {
  if (!holds) std::abort();
}

// value as a C string literal the database reads back.
std::string Literal(const std::string& value) {
  std::string out = "\"";
  for (char c : value) {
    if (c == '\\' || c == '"') {
      out += '\\';
      out += c;
    } else if (c == '\n') {
      out += "\\n";
    } else {
      out += c;
    }
  }
  return out + "\"";
}

std::string Written(const DriveDatabaseEntry& e) {
  return "{" + Literal(e.Family) + "," + Literal(e.Model) + "," + Literal(e.Firmware) + "," + Literal(e.Warning) +
         "," + Literal(e.Presets) + "},\n";
}

bool SameEntries(const DriveDatabaseParse& a, const DriveDatabaseParse& b) {
  if (a.Entries.size() != b.Entries.size()) return false;
  for (size_t i = 0; i < a.Entries.size(); ++i) {
    const DriveDatabaseEntry& x = a.Entries[i];
    const DriveDatabaseEntry& y = b.Entries[i];
    if (x.Family != y.Family || x.Model != y.Model || x.Firmware != y.Firmware || x.Warning != y.Warning ||
        x.Presets != y.Presets)
      return false;
  }
  return true;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string_view text(reinterpret_cast<const char*>(data), size);
  const DriveDatabaseParse parse = ParseDriveDatabase(text);
  if (!parse.Error.empty()) {
    Check(parse.Entries.empty());
    const size_t lines = 1 + static_cast<size_t>(std::count(text.begin(), text.end(), '\n'));
    Check(parse.ErrorLine >= 1 && static_cast<size_t>(parse.ErrorLine) <= lines);
    return 0;
  }
  std::string again;
  for (const DriveDatabaseEntry& e : parse.Entries) again += Written(e);
  const DriveDatabaseParse reread = ParseDriveDatabase(again);
  Check(reread.Error.empty() && SameEntries(parse, reread));

  for (const DriveDatabaseEntry& e : parse.Entries) {
    std::string type;
    if (!ReadUsbPresets(e.Presets, type)) continue;
    Check(type.size() <= 80 && type.find(' ') == std::string::npos);
    UsbBridge bridge;
    const bool known = ReadUsbBridgeType(type, bridge);
    Check(known == (bridge.Protocol != UsbBridgeProtocol::Unknown));
    Check(known || bridge.UnknownBecause == UsbBridgeUnknown::UnknownType);
  }
  return 0;
}
