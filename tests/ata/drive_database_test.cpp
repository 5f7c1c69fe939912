// smartmontools' drive database read as smartctl 7.3 reads a file given
// with -B: what it takes, and each text it refuses with the line it names.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "ata/drive_database.h"

namespace {

std::vector<std::string> Fields(const DriveDatabaseEntry& e) {
  return {e.Family, e.Model, e.Firmware, e.Warning, e.Presets};
}

}  // namespace

TEST(DriveDatabase, ReadsEntriesAsSmartctlDoes) {
  const DriveDatabaseParse parse = ParseDriveDatabase(
      "/*\n"
      " * const drive_settings builtin_knowndrives[] = {\n"
      " */\n"
      "  { \"VERSION: 7.3 $Id: drivedb.h 5319 2022-02-19 17:48:34Z chrfranke $\",\n"
      "    \"-\", \"-\",\n"
      "    \"Version information\",\n"
      "    \"\"\n"
      "  },\n"
      "  // JMicron\n"
      "  { \"USB: ; JMicron JMS539\", // USB2/3->SATA (new firmware)\n"
      "    \"0x152d:0x0539\",\n"
      "    \"0x020[56]|\"   //  2.05\n"
      "    \"0x28(01|03|12)\", /* 28.01 */ \"\",\n"
      "    \"-d sat\"\n"
      "  },\n"
      "\t{\"QUANTUM FIREBALL EX\",\"QUANTUM FIREBALL EX(3\\\\.2|6\\\\.4)A\",\"\",\"say \\\"hi\\\"\\n\",\"-v 9,min\\\n"
      "utes\"}\n"
      "/* the table's end, left open");
  ASSERT_EQ(parse.Error, "");
  ASSERT_EQ(parse.Entries.size(), 3u);
  EXPECT_EQ(
      Fields(parse.Entries[1]),
      (std::vector<std::string>{"USB: ; JMicron JMS539", "0x152d:0x0539", "0x020[56]|0x28(01|03|12)", "", "-d sat"}));
  EXPECT_EQ(Fields(parse.Entries[2]),
            (std::vector<std::string>{
                "QUANTUM FIREBALL EX", "QUANTUM FIREBALL EX(3\\.2|6\\.4)A", "", "say \"hi\"\n", "-v 9,minutes"}));
  EXPECT_EQ(parse.Entries[0].Line, 4);
  EXPECT_EQ(parse.Entries[1].Line, 10);
  EXPECT_EQ(parse.Entries[2].Line, 16);
  EXPECT_FALSE(IsUsbEntry(parse.Entries[0]));
  EXPECT_TRUE(IsUsbEntry(parse.Entries[1]));

  EXPECT_EQ(ParseDriveDatabase("").Entries.size(), 0u);
  EXPECT_EQ(ParseDriveDatabase("// nothing but a comment\n").Error, "");
}

// Each text smartctl 7.3 refuses as a -B file, on the line it names there.
TEST(DriveDatabase, RefusesWhatSmartctlRefuses) {
  const std::string entry = R"({ "USB: M; B", "0x152d:0x2338", "", "", "-d sat,12" })";
  const struct {
    std::string Text;
    int Line;
    std::string Error;
  } cases[] = {
      {"{ \"USB: M; B\",\r\n \"0x152d:0x2338\", \"\", \"\", \"\" }",
       1,
       "a carriage return stands between the tokens; save the file with Unix line ends"},
      {"{ \"USB: M; B\",\f \"x\", \"\", \"\", \"\" }",
       1,
       "the byte 0Ch stands where a '{', '}', ',' or a string was expected"},
      {entry + ", ;", 1, "';' stands where a '{', '}', ',' or a string was expected"},
      {R"({ "USB: M; B", "0x152d:0x233\t8", "", "", "" })",
       1,
       R"(the escape \t is not one the database knows; write \\, \" or \n)"},
      {R"({ "USB: M; B", "0x152d:0x233\x38", "", "", "" })",
       1,
       R"(the escape \x is not one the database knows; write \\, \" or \n)"},
      {R"({ "USB: M; B", "0x152d:0x233\.", "", "", "" })",
       1,
       R"(the escape \. is not one the database knows; write \\, \" or \n)"},
      {"\n{ \"USB: M; B\", \"0x152d:0x233\n8\", \"\", \"\", \"\" }", 2, "a string has no closing \" on its line"},
      {"{ \"USB: M; B\", \"x\", \"\", \"\", \"\" ",
       1,
       "a '}' was expected after the entry's fifth string; an entry has five"},
      {R"({ "USB: M; B", "x", "", "-d sat,12" })", 1, "a ',' was expected after the entry's fourth string"},
      {R"({ "USB: M; B", "x", "", "", "-d sat,12", })",
       1,
       "a '}' was expected after the entry's fifth string; an entry has five"},
      {entry + "\n\n" + entry, 3, "a ',' was expected between two entries"},
      {entry + ",\n{ \"USB: M; B\", \"x\", \"\", , \"\" }", 2, "the entry's fourth string is missing"},
      {entry + ",,", 1, "a '{' was expected: each entry starts with one"},
      {"," + entry, 1, "a '{' was expected: each entry starts with one"},
      {"{ }", 1, "the entry's first string is missing"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Text);
    const DriveDatabaseParse parse = ParseDriveDatabase(c.Text);
    EXPECT_EQ(parse.Error, c.Error);
    EXPECT_EQ(parse.ErrorLine, c.Line);
    EXPECT_TRUE(parse.Entries.empty());
  }
}
