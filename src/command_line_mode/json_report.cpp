// The JSON document. Where a field means what a field of smartctl's JSON
// output means, it has smartctl's name and form, so that a script written
// around smartctl reads it as it is; smartctl describes one device, this
// document holds a drives array of such objects. Capability and state, the
// two facts the switch is decided by, are Kestrow's own booleans under
// auto_offline.
#include <nlohmann/json.hpp>

#include "command_line_mode/output.h"
#include "command_line_mode/painted_text.h"
#include "console/short_string.h"
#include "dialogue/drive_steps.h"

namespace {

using Json = nlohmann::ordered_json;

// The text as the screen shows it: code page 437 as UTF-8.
std::string ScreenText(const ShortString& text) { return Cp437ToUtf8(text.View()); }

const char* CommandWord(CommandLineAction command) {
  switch (command) {
    case CommandLineAction::List: return "list";
    case CommandLineAction::Status: return "status";
    case CommandLineAction::Offline: return "offline";
    case CommandLineAction::None:
    case CommandLineAction::ReportLines: break;
  }
  return "";
}

Json DriveObject(const CommandLineRequest& request, const DriveReport& drive) {
  Json j = Json::object();
  if (drive.Number != 0) j["number"] = drive.Number;
  const std::string name = DriveName(drive);
  if (!name.empty()) {
    // smartctl's name, its type (-d) and protocol; the pass-through's CDB
    // length and a JMicron bridge's port are Kestrow's own.
    j["device"] = {{"name", name}};
    if (drive.Way.DeviceType != nullptr) j["device"]["type"] = drive.Way.DeviceType;
    j["device"]["protocol"] = "ATA";
    if (drive.Way.CdbBytes != 0) j["device"]["kestrow_cdb_bytes"] = drive.Way.CdbBytes;
    if (drive.Way.BridgePort >= 0) j["device"]["kestrow_bridge_port"] = drive.Way.BridgePort;
  }
  if (drive.Identified) {
    j["model_name"] = ScreenText(IdentifyModelText(drive.Identify));
    j["serial_number"] = ScreenText(IdentifySerialText(drive.Identify));
    j["firmware_version"] = ScreenText(IdentifyFirmwareText(drive.Identify));
    // As IDENTIFY showed it, before any SMART command of this run.
    j["smart_support"] = {{"available", drive.SmartAvailable}, {"enabled", drive.SmartWasEnabled}};
  }
  if (drive.SmartRead) {
    const uint8_t* data = drive.SmartData.Bytes;
    j["ata_smart_data"] = {
        {"offline_data_collection", {{"status", {{"value", data[SmartOfflineStatusOffset]}}}}},
        {"capabilities",
         {{"values", {data[SmartOfflineCapabilityOffset], drive.SmartData.Word(SmartCapabilityWord)}}}}};
    Json autoOffline = {{"supported", drive.Supported}};
    if (request.Command == CommandLineAction::Offline) {
      autoOffline["enabled_before"] = drive.EnabledBefore;
      if (drive.SwitchSent) autoOffline["switch_completed"] = drive.SwitchCompleted;
      if (drive.Verified) autoOffline["enabled_after"] = drive.EnabledAfter;
    } else {
      autoOffline["enabled"] = drive.EnabledBefore;
    }
    j["auto_offline"] = autoOffline;
  }
  j["outcome"] = OutcomeWord(drive.Result);
  if (request.Command != CommandLineAction::List) j["message"] = PlainText(drive.Message);
  return j;
}

}  // namespace

std::string JsonReport(const CommandLineRequest& request, const CommandLineReport& report) {
  Json doc = Json::object();
  doc["json_format_version"] = {1, 1};
  doc["kestrow"] = {{"command", CommandWord(request.Command)}};
  if (request.Command == CommandLineAction::Offline) doc["kestrow"]["offline"] = request.TurnOn ? "on" : "off";
  if (report.LeftOut != 0) doc["kestrow"]["drives_left_out"] = report.LeftOut;
  Json drives = Json::array();
  for (const DriveReport& drive : report.Drives) drives.push_back(DriveObject(request, drive));
  doc["drives"] = drives;
  // What the probe could not reach: the USB disks left out and the
  // controllers, in the words of the dialogue's lines after its list.
  Json notReached = Json::array();
  for (const std::string& note : report.UsbDiskNotes) notReached.push_back(Cp437ToUtf8(note));
  for (const std::string& text : report.UnreachedControllers) notReached.push_back(Cp437ToUtf8(text));
  if (!notReached.empty()) doc["not_reached"] = notReached;
  return doc.dump(2) + "\n";
}
