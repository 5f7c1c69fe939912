#include "ata/usb_bridge_choice.h"

#include <regex.h>

#include <cstdio>
#include <cstring>

#include "ata/usb_bridge_type.h"
#include "platform/outside_text.h"

namespace {

// A POSIX extended expression that must match a whole text, as smartctl
// matches its database: the match regexec finds (the leftmost, longest)
// must span the text, the same as the expression anchored as ^(...)$.
class WholeMatch {
 public:
  WholeMatch() = default;
  WholeMatch(const WholeMatch&) = delete;
  WholeMatch& operator=(const WholeMatch&) = delete;
  ~WholeMatch() {
    if (compiled_) regfree(&expression_);
  }

  // False, with the library's reason, when pattern does not compile.
  bool Compile(const std::string& pattern, std::string& reason) {
    const int err = regcomp(&expression_, pattern.c_str(), REG_EXTENDED);
    if (err == 0) {
      compiled_ = true;
      return true;
    }
    char text[256];
    regerror(err, &expression_, text, sizeof text);
    regfree(&expression_);
    reason = text;
    return false;
  }

  bool Matches(const char* text) const {
    regmatch_t match{};
    return regexec(&expression_, text, 1, &match, 0) == 0 && match.rm_so == 0 &&
           static_cast<size_t>(match.rm_eo) == std::strlen(text);
  }

 private:
  regex_t expression_{};
  bool compiled_ = false;
};

std::string Trimmed(std::string_view text) {
  const size_t first = text.find_first_not_of(" \t\n");
  if (first == std::string_view::npos) return {};
  const size_t last = text.find_last_not_of(" \t\n");
  return std::string(text.substr(first, last - first + 1));
}

// "USB: DEVICE; BRIDGE": either part may be empty, the ";" missing.
void ReadNames(std::string_view family, UsbBridge& bridge) {
  family.remove_prefix(std::strlen("USB:"));
  const size_t semicolon = family.find(';');
  bridge.DeviceName = Trimmed(family.substr(0, semicolon));
  bridge.BridgeName = semicolon == std::string_view::npos ? std::string() : Trimmed(family.substr(semicolon + 1));
}

std::string AtLine(int line, const std::string& what) { return "line " + std::to_string(line) + ": " + what; }

}  // namespace

struct UsbBridgeTable::Entry {
  WholeMatch Id;
  WholeMatch Revision;
  bool HasRevision = false;
  UsbBridge Bridge;
};

UsbBridgeTable::UsbBridgeTable() = default;
UsbBridgeTable::~UsbBridgeTable() = default;
UsbBridgeTable::UsbBridgeTable(UsbBridgeTable&&) noexcept = default;
UsbBridgeTable& UsbBridgeTable::operator=(UsbBridgeTable&&) noexcept = default;

std::string UsbBridgeName(const UsbBridge& bridge) {
  if (bridge.DeviceName.empty()) return bridge.BridgeName;
  if (bridge.BridgeName.empty()) return bridge.DeviceName;
  return bridge.DeviceName + " (" + bridge.BridgeName + ")";
}

bool UsbBridgeTable::AddFile(const std::vector<DriveDatabaseEntry>& entries, std::string& error) {
  std::vector<std::unique_ptr<Entry>> added;
  for (const DriveDatabaseEntry& e : entries) {
    if (!IsUsbEntry(e)) continue;
    auto entry = std::make_unique<Entry>();
    std::string reason;
    if (e.Model.empty()) {
      error = AtLine(e.Line, "the USB entry has no vendor:product expression; write one like \"0x152d:0x2338\"");
      return false;
    }
    if (!entry->Id.Compile(e.Model, reason)) {
      error = AtLine(e.Line, "the vendor:product expression " + QuotedText(e.Model) + " does not compile: " + reason);
      return false;
    }
    entry->HasRevision = !e.Firmware.empty();
    if (entry->HasRevision && !entry->Revision.Compile(e.Firmware, reason)) {
      error = AtLine(e.Line, "the revision expression " + QuotedText(e.Firmware) + " does not compile: " + reason);
      return false;
    }
    std::string type;
    if (!ReadUsbPresets(e.Presets, type)) {
      error = AtLine(e.Line,
                     "the USB entry's presets " + QuotedText(e.Presets) +
                         " are not one -d option; write \"-d TYPE\", or \"\" for a bridge that passes no "
                         "ATA command");
      return false;
    }
    ReadNames(e.Family, entry->Bridge);
    entry->Bridge.DatabaseType = type;
    ReadUsbBridgeType(type, entry->Bridge);
    added.push_back(std::move(entry));
  }
  for (auto& entry : added) entries_.push_back(std::move(entry));
  ++files_;
  return true;
}

size_t UsbBridgeTable::Size() const { return entries_.size(); }

UsbBridge UsbBridgeTable::Choose(UsbDeviceId id) const {
  UsbBridge none;
  if (files_ == 0) {
    none.UnknownBecause = UsbBridgeUnknown::NoDatabase;
    return none;
  }
  char idText[16];
  char revisionText[8];
  std::snprintf(idText, sizeof idText, "0x%04x:0x%04x", id.Vendor, id.Product);
  std::snprintf(revisionText, sizeof revisionText, "0x%04x", id.Revision);
  const Entry* first = nullptr;
  for (const auto& entry : entries_) {
    if (!entry->Id.Matches(idText)) continue;
    if (entry->HasRevision && entry->Revision.Matches(revisionText)) return entry->Bridge;
    if (first == nullptr) {
      first = entry.get();
    } else if (entry->Bridge.DatabaseType != first->Bridge.DatabaseType) {
      UsbBridge ambiguous;
      ambiguous.UnknownBecause = UsbBridgeUnknown::Ambiguous;
      ambiguous.DeviceName = first->Bridge.DeviceName;
      ambiguous.BridgeName = first->Bridge.BridgeName;
      ambiguous.DatabaseType = first->Bridge.DatabaseType;
      ambiguous.OtherType = entry->Bridge.DatabaseType;
      return ambiguous;
    }
    if (!entry->HasRevision) break;
  }
  return first != nullptr ? first->Bridge : none;
}
