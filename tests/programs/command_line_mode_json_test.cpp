// The command-line mode's JSON document against its schema, and drives whose
// model and serial hold every byte a hostile or broken drive may send:
// quotes, backslashes, control bytes, bytes that are no UTF-8.
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include <cstdio>
#include <fstream>
#include <string>
#include <vector>

#include "support/spawn.h"

namespace {

using Json = nlohmann::json;

const std::string Program = KESTROW_SIM_PATH;
const std::string Schema = KESTROW_JSON_SCHEMA;

// A machine file string holding each byte as one character U+0000 to
// U+00FF.
std::string MachineString(const std::string& bytes) {
  std::string out = "\"";
  for (unsigned char c : bytes) {
    char escape[8];
    std::snprintf(escape, sizeof escape, "\\u%04x", c);
    out += escape;
  }
  return out + "\"";
}

std::string OneDrive(const std::string& model, const std::string& serial) {
  return "{ \"channels\": [ { \"base\": \"1F0h\", \"drives\": [ { \"unit\": 0, \"model\": " + MachineString(model) +
         ", \"serial\": " + MachineString(serial) + ", \"firmware\": " + MachineString("\"\\\x1b") + " } ] } ] }";
}

// kestrow-sim on the machine, the built-in one for "".
Spawned RunOn(const TempFolder& folder, const std::string& machine, const std::vector<std::string>& args) {
  std::vector<std::string> all = {"--virtual-clock"};
  if (!machine.empty()) {
    std::ofstream(folder.path() / "pc.json") << machine;
    all.push_back("pc.json");
  }
  all.insert(all.end(), args.begin(), args.end());
  return Spawn(folder.path(), Program, all);
}

// Debian's python3-jsonschema validates each file against the schema; the
// failures are its messages.
std::string SchemaFailures(const std::vector<std::string>& files) {
  std::string command =
      "/usr/bin/python3 -c 'import json, sys, jsonschema\n"
      "schema = json.load(open(sys.argv[1]))\n"
      "jsonschema.Draft7Validator.check_schema(schema)\n"
      "for f in sys.argv[2:]:\n"
      "    for e in jsonschema.Draft7Validator(schema).iter_errors(json.load(open(f))):\n"
      "        print(f, e.message)\n' " +
      Quoted(Schema);
  for (const std::string& f : files) command += " " + Quoted(f);
  command += " 2>&1";
  std::string out;
  FILE* pipe = popen(command.c_str(), "r");
  if (!pipe) return "cannot run python3";
  char buffer[512];
  while (std::fgets(buffer, sizeof buffer, pipe)) out += buffer;
  const int status = pclose(pipe);
  if (status != 0) out += "python3 with jsonschema failed (install python3-jsonschema: scripts/install-deps.sh)";
  return out;
}

const std::string BuiltIn = "";

TEST(CommandLineModeJson, EveryCommandsDocumentFitsTheSchema) {
  TempFolder folder;
  const std::string refuses =
      "{ \"channels\": [ { \"base\": \"1F0h\", \"drives\": [ { \"unit\": 0, \"faults\": [ { \"command\": "
      "\"auto-offline\", \"result\": \"abort\" } ] } ] } ] }";
  const std::vector<std::pair<std::string, std::vector<std::string>>> runs = {
      {BuiltIn, {"--list"}},
      {BuiltIn, {"--status", "all"}},
      {BuiltIn, {"--status", "7"}},
      {BuiltIn, {"--status", "sda"}},
      {BuiltIn, {"--offline", "on", "all"}},
      {BuiltIn, {"--offline", "off", "0060h/0"}},
      {refuses, {"--offline", "on", "1"}},
      {"{ \"channels\": [] }", {"--list"}},
      {"{ \"kernel_disks\": [ { \"name\": \"sda\", \"drive\": { \"model\": \"K\" } } ] }", {"--status", "sda"}},
  };
  std::vector<std::string> files;
  for (size_t i = 0; i < runs.size(); ++i) {
    std::vector<std::string> args = runs[i].second;
    args.push_back("--json");
    const Spawned run = RunOn(folder, runs[i].first, args);
    EXPECT_EQ(run.Err, "") << testing::PrintToString(args);
    const std::string file = (folder.path() / ("doc" + std::to_string(i) + ".json")).string();
    std::ofstream(file) << run.Out;
    files.push_back(file);
  }
  EXPECT_EQ(SchemaFailures(files), "");
}

// The check itself: a document that breaks the schema is caught.
TEST(CommandLineModeJson, TheSchemaCheckCatchesAWrongDocument) {
  TempFolder folder;
  const std::string file = (folder.path() / "wrong.json").string();
  std::ofstream(file) << R"({"json_format_version": [1, 0], "kestrow": {"command": "list"},
      "drives": [{"outcome": "fine", "model_name": 5}]})";
  const std::string failures = SchemaFailures({file});
  EXPECT_NE(failures.find("'fine' is not one of"), std::string::npos) << failures;
  EXPECT_NE(failures.find("5 is not of type 'string'"), std::string::npos) << failures;
}

TEST(CommandLineModeJson, HostileDriveTextsStayText) {
  struct Case {
    const char* Name;
    std::string Model, Serial;
    std::string ModelName, SerialNumber;  // as the screen shows them, in UTF-8
  };
  const std::vector<Case> cases = {
      {"quotes and backslashes", "He said \"hi\" \\ \\\\", "a\"b\\c", "He said \"hi\" \\ \\\\", "a\"b\\c"},
      {"a terminal's escape and line breaks", "\x1b[2J\x1b]0;PWNED\x07\r\nX", "\b\b\t", " [2J ]0;PWNED   X", "   "},
      {"no UTF-8: code page 437 glyphs",
       "\x80\xe9\xfe\xff",
       "\xc3\x28\xa0\xa1",
       "\xc3\x87\xce\x98\xe2\x96\xa0\xc2\xa0",
       "\xe2\x94\x9c(\xc3\xa1\xc3\xad"},
      {"NUL bytes", std::string("A\0B", 3), std::string("\0\0", 2), "A B", "  "},
  };
  TempFolder folder;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.Name);
    const Spawned json = RunOn(folder, OneDrive(c.Model, c.Serial), {"--status", "1", "--json"});
    EXPECT_EQ(json.Err, "");
    Json doc;
    ASSERT_NO_THROW(doc = Json::parse(json.Out)) << json.Out;
    EXPECT_EQ(doc["drives"][0]["model_name"], c.ModelName);
    EXPECT_EQ(doc["drives"][0]["serial_number"], c.SerialNumber);
    // Blanks are trimmed first: the ESC after them shows as a blank.
    EXPECT_EQ(doc["drives"][0]["firmware_version"], "\"\\ ");

    const Spawned plain = RunOn(folder, OneDrive(c.Model, c.Serial), {"--list"});
    EXPECT_EQ(plain.Out, " 1) 01F0h/0. " + c.ModelName + " (" + c.SerialNumber + ")\n");
  }
}

// Every byte value in a model and a serial: the document parses (nlohmann
// refuses text that is no UTF-8), fits the schema, and no byte below 20h
// but the line end reaches the plain output.
TEST(CommandLineModeJson, EveryByteValueInModelAndSerial) {
  TempFolder folder;
  std::vector<std::string> files;
  for (int first = 0; first < 256; first += 40) {
    std::string model, serial;
    for (int b = first; b < first + 40 && b < 256; ++b) model += static_cast<char>(b);
    for (int b = 0; b < 20; ++b) serial += static_cast<char>((first + 7 * b) & 0xFF);
    SCOPED_TRACE(first);
    const Spawned json = RunOn(folder, OneDrive(model, serial), {"--list", "--json"});
    EXPECT_EQ(json.Err, "");
    EXPECT_TRUE(Json::accept(json.Out)) << json.Out;
    const std::string file = (folder.path() / ("bytes" + std::to_string(first) + ".json")).string();
    std::ofstream(file) << json.Out;
    files.push_back(file);

    const Spawned plain = RunOn(folder, OneDrive(model, serial), {"--status", "1"});
    for (size_t i = 0; i + 1 < plain.Out.size(); ++i)
      EXPECT_GE(static_cast<unsigned char>(plain.Out[i]), 0x20) << "byte " << i << " of " << plain.Out;
  }
  EXPECT_EQ(SchemaFailures(files), "");
}

}  // namespace
