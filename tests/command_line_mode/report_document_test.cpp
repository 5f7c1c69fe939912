// A run's document read back for its report lines: the fields the lines
// use, from a document as --offline writes it, and each way a document of
// another layout is refused, with its place and reason.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "command_line_mode/report_document.h"

namespace {

// Two drives as --offline on all writes them: a port drive switched, and a
// kernel drive whose SMART data could not be read.
const char* const OfflineDocument = R"({
  "json_format_version": [1, 0],
  "kestrow": { "command": "offline", "offline": "on" },
  "drives": [
    {
      "number": 1,
      "device": { "name": "01F0h/0", "protocol": "ATA" },
      "model_name": "KESTROW \"NET\" \\ DISK",
      "serial_number": "S1",
      "firmware_version": "1.0",
      "smart_support": { "available": true, "enabled": false },
      "ata_smart_data": { "offline_data_collection": { "status": { "value": 130 } }, "capabilities": { "values": [3, 3] } },
      "auto_offline": { "supported": true, "enabled_before": false, "enabled_after": true },
      "outcome": "switched",
      "message": "Switching successfull."
    },
    {
      "number": 6,
      "device": { "name": "/dev/sdb", "protocol": "ATA" },
      "model_name": "DOCKED DISK",
      "serial_number": "",
      "outcome": "no-smart-data"
    },
    { "number": 9, "outcome": "not-found" }
  ]
})";

// The three drives differ in what they leave out: the first lacks only auto_offline.enabled, the
// second all of auto_offline, the third also device, model and serial. A key left out must give an
// empty text or an absent state, not a refusal.
TEST(ReportDocument, TheLinesFieldsComeFromTheirPlaces) {
  RunFacts run;
  std::string why;
  ASSERT_TRUE(ReadRunFacts(OfflineDocument, run, why)) << why;
  ASSERT_EQ(run.Drives.size(), 3u);
  const DriveFacts& first = run.Drives[0];
  EXPECT_EQ(first.Address, "01F0h/0");
  // The JSON escapes are decoded: the value holds plain quotes and one backslash.
  EXPECT_EQ(first.Model, "KESTROW \"NET\" \\ DISK");
  EXPECT_EQ(first.Serial, "S1");
  EXPECT_EQ(first.Outcome, "switched");
  EXPECT_EQ(first.Supported, true);
  // smart_support.enabled is false in this drive, yet Enabled stays absent: it belongs to
  // auto_offline.enabled, which this drive lacks.
  EXPECT_EQ(first.Enabled, std::nullopt);
  // A false that was read differs from an absent state: std::nullopt compares unequal to false, so
  // this also proves the value is present.
  EXPECT_EQ(first.EnabledBefore, false);
  EXPECT_EQ(first.EnabledAfter, true);
  const DriveFacts& second = run.Drives[1];
  EXPECT_EQ(second.Address, "/dev/sdb");
  EXPECT_EQ(second.Serial, "");
  EXPECT_EQ(second.Outcome, "no-smart-data");
  // Each optional converts to bool by presence, not by value, so one that held false would fail
  // here too.
  EXPECT_FALSE(second.Supported || second.Enabled || second.EnabledBefore || second.EnabledAfter);
  EXPECT_EQ(run.Drives[2].Address, "");
  EXPECT_EQ(run.Drives[2].Outcome, "not-found");
}

TEST(ReportDocument, ADocumentOfAnotherLayoutIsRefusedWithItsPlace) {
  // The fragment goes after an opening brace; its last two characters, comma and blank, are cut
  // off where nothing follows. Its first 20 characters are the opening quote and the key's 19
  // characters, so without the closing quote the parser stops one past them, at column 21.
  const std::string version = R"("json_format_version": [1, 0], )";
  const struct {
    const char* Name;
    std::string Text, Why;
  } cases[] = {
      {"empty",
       "",
       "not valid JSON: parse error at line 1, column 1: syntax error while parsing value - unexpected "
       "end of input; expected '[', '{', or a literal"},
      {"cut short",
       version.substr(0, 20),
       "not valid JSON: parse error at line 1, column 21: syntax error while "
       "parsing value - invalid string: missing closing quote; last read: "
       "'\"json_format_version'"},
      {"an array", "[]", "the document: must be an object"},
      {"no version",
       R"({"drives": []})",
       "json_format_version: must be [1, n]: the layout this program writes and reads"},
      {"another major version",
       R"({"json_format_version": [2, 0], "drives": []})",
       "json_format_version: must be [1, n]: the layout this program writes and reads"},
      {"no drives", "{" + version.substr(0, version.size() - 2) + "}", "drives: must be an array"},
      {"a drive that is no object", "{" + version + R"("drives": [1]})", "drives[0]: must be an object"},
      {"no outcome", "{" + version + R"("drives": [{"model_name": "M"}]})", "drives[0].outcome: is missing"},
      {"an outcome of two words",
       "{" + version + R"("drives": [{"outcome": "read x=1"}]})",
       "drives[0].outcome: \"read x=1\" is not one word"},
      {"a device name with a blank",
       "{" + version + R"("drives": [{"device": {"name": "01F0h/0 x"}, "outcome": "read"}]})",
       "drives[0].device.name: \"01F0h/0 x\" is not one word"},
      {"a model that is no string",
       "{" + version + R"("drives": [{"model_name": 7, "outcome": "read"}]})",
       "drives[0].model_name: must be a string"},
      {"a state that is no boolean",
       "{" + version + R"("drives": [{"outcome": "read"}, {"auto_offline": {"enabled": 1}, "outcome": "read"}]})",
       "drives[1].auto_offline.enabled: must be true or false"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Name);
    // Both start new in each case, so a reason or a drive from the case before cannot pass for
    // this one's.
    RunFacts run;
    std::string why;
    EXPECT_FALSE(ReadRunFacts(c.Text, run, why));
    // The whole text is compared, so the first two cases also depend on how the JSON parser words
    // its errors.
    EXPECT_EQ(why, c.Why);
    // A refusal hands over no drive, not even those before the faulty one: in the last case
    // drives[0] is in order and drives[1] is refused.
    EXPECT_TRUE(run.Drives.empty());
  }
}

}  // namespace
