// A USB disk's pass-through chosen from smartmontools' drive database as
// smartctl 7.3 chooses it. The expected answers are smartctl's own, taken
// with a fake sysfs naming one USB disk and `smartctl -d test` or `-i` on
// it (the type it detects, the CDB it then builds).
#include <gtest/gtest.h>

#include <fstream>
#include <map>
#include <sstream>
#include <string>

#include "ata/drive_database.h"
#include "ata/usb_bridge_choice.h"
#include "ata/usb_bridge_database.h"
#include "ata/usb_bridge_type.h"
#include "platform/drive_database_files.h"

namespace {

// Each protocol's word serves twice: Described starts its text with it, and the Debian count test
// uses it as a map key. Renaming one here means changing the expectations of both. The switch has
// no default, so a compiler that checks enum switches can point out an enumerator added later.
const char* ProtocolName(UsbBridgeProtocol p) {
  switch (p) {
    case UsbBridgeProtocol::Sat16: return "sat16";
    case UsbBridgeProtocol::Sat12: return "sat12";
    case UsbBridgeProtocol::JMicron: return "jmicron";
    case UsbBridgeProtocol::Sunplus: return "sunplus";
    case UsbBridgeProtocol::Cypress: return "cypress";
    case UsbBridgeProtocol::Prolific: return "prolific";
    case UsbBridgeProtocol::Unsupported: return "unsupported";
    case UsbBridgeProtocol::NvmeBridge: return "nvme";
    case UsbBridgeProtocol::Unknown: return "unknown";
  }
  // Reached for a value outside the listed enumerators. No expected choice contains "?", so such a
  // value fails the comparison instead of passing as a real protocol.
  return "?";
}

// Keeps the four reasons for an unknown choice apart, so that a test expecting "ambiguous" does
// not pass on a device that was merely not listed.
const char* UnknownName(UsbBridgeUnknown u) {
  switch (u) {
    case UsbBridgeUnknown::NotListed: return "not-listed";
    case UsbBridgeUnknown::Ambiguous: return "ambiguous";
    case UsbBridgeUnknown::UnknownType: return "unknown-type";
    case UsbBridgeUnknown::NoDatabase: return "no-database";
  }
  return "?";
}

// The choice in a few words: "jmicron port1 p x", "cypress 25h",
// "unknown ambiguous", "sat12".
std::string Described(const UsbBridge& b) {
  // The text grows in a fixed order: protocol, port, p, x. The expected strings are compared
  // whole, so the order matters. Fields that belong to another protocol are left out; a signature
  // held beside a JMicron choice, for instance, goes unchecked.
  std::string text = ProtocolName(b.Protocol);
  if (b.Protocol == UsbBridgeProtocol::JMicron) {
    // A port other than Probe and Port0 is printed as port1, so a new port value would need its
    // own word here.
    text += b.Port == JMicronPort::Probe ? " probe" : b.Port == JMicronPort::Port0 ? " port0" : " port1";
    if (b.ProlificForm) text += " p";
    if (b.Commands48Bit) text += " x";
  }
  if (b.Protocol == UsbBridgeProtocol::Cypress) {
    // A two-digit signature such as " 24h" takes four characters and the terminator, five of the
    // eight bytes; snprintf is bounded by the array's size in any case.
    char hex[8];
    std::snprintf(hex, sizeof hex, " %02Xh", b.CypressSignature);
    text += hex;
  }
  // The reason has a meaning for this protocol alone, so it is printed here and left out of the
  // other choices.
  if (b.Protocol == UsbBridgeProtocol::Unknown) text += std::string(" ") + UnknownName(b.UnknownBecause);
  return text;
}

// Each string stands for one database file, added in the order given, which is also the order of
// precedence. A string without USB entries is still added as a file, so the table then answers
// "not-listed" and not "no-database".
UsbBridgeTable TableOf(std::initializer_list<std::string> files) {
  UsbBridgeTable table;
  for (const std::string& text : files) {
    const DriveDatabaseParse parse = ParseDriveDatabase(text);
    // Google Test's ASSERT macros return without a value and cannot be used in a function that
    // returns a table. The check is therefore non-fatal: a bad text marks the test failed and the
    // loop goes on.
    EXPECT_EQ(parse.Error, "") << text;
    std::string error;
    EXPECT_TRUE(table.AddFile(parse.Entries, error)) << error;
  }
  return table;
}

std::string Entry(const std::string& id, const std::string& revision, const std::string& presets) {
  return "{ \"USB: Device; Bridge\", \"" + id + "\", \"" + revision + "\", \"\", \"" + presets + "\" },\n";
}

// Vendor, product and revision, in that order. The revision decides several rows below: the
// expression "0x0100" matches it, while "0x0001" and "0x01" do not.
constexpr UsbDeviceId JM20338{0x152d, 0x2338, 0x0100};

// Returns the installed database as one string. If the file cannot be opened, the failed
// expectation names the package to install and the result is an empty string, because a function
// returning a value cannot stop the test itself.
std::string DebiansDatabase() {
  std::ifstream file(DriveDatabasePackagePath);
  EXPECT_TRUE(file) << DriveDatabasePackagePath
                    << " cannot be read: install Debian's smartmontools (scripts/install-deps.sh)";
  std::stringstream text;
  text << file.rdbuf();
  return text.str();
}

}  // namespace

// Every -d type smartctl takes for a USB entry, and a few it refuses.
TEST(UsbBridgeType, ReadsTheTypesSmartctlTakes) {
  // The rows fix the option grammar as well as the defaults. Plain "usbjmicron" probes for its
  // port, but "usbjmicron,p" means port 0; p must come before x, so "usbjmicron,x,p" is refused. A
  // signature needs its 0x and must fit a byte: "0x25" and "0xff" are taken, "25" and "0x100" are
  // not. An empty type is known and means an unsupported bridge.
  const struct {
    const char* Type;
    bool Known;
    const char* Choice;
  } cases[] = {
      {"", true, "unsupported"},
      {"sat", true, "sat16"},
      {"sat,16", true, "sat16"},
      {"sat,0", true, "sat16"},
      {"sat,12", true, "sat12"},
      {"sat,auto", true, "sat16"},
      {"sat,auto,12", true, "sat12"},
      {"sat,13", false, "unknown unknown-type"},
      {"sat,", false, "unknown unknown-type"},
      {"satx", false, "unknown unknown-type"},
      {"usbjmicron", true, "jmicron probe"},
      {"usbjmicron,0", true, "jmicron port0"},
      {"usbjmicron,1", true, "jmicron port1"},
      {"usbjmicron,x", true, "jmicron probe x"},
      {"usbjmicron,x,1", true, "jmicron port1 x"},
      {"usbjmicron,p", true, "jmicron port0 p"},
      {"usbjmicron,p,1", true, "jmicron port1 p"},
      {"usbjmicron,p,x,0", true, "jmicron port0 p x"},
      {"usbjmicron,2", false, "unknown unknown-type"},
      {"usbjmicron,x,p", false, "unknown unknown-type"},
      {"usbcypress", true, "cypress 24h"},
      {"usbcypress,0x25", true, "cypress 25h"},
      {"usbcypress,0xff", true, "cypress FFh"},
      {"usbcypress,0x100", false, "unknown unknown-type"},
      {"usbcypress,25", false, "unknown unknown-type"},
      {"usbsunplus", true, "sunplus"},
      {"usbprolific", true, "prolific"},
      {"sntjmicron", true, "nvme"},
      {"sntjmicron,0x1", true, "nvme"},
      {"sntasmedia", true, "nvme"},
      {"sntrealtek", true, "nvme"},
      {"scsi", false, "unknown unknown-type"},
      {"foo", false, "unknown unknown-type"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Type);
    // A new bridge for each row, so nothing set by the row before can satisfy this one. The choice
    // is compared after a refusal too: a refused type has to leave the bridge unknown with the
    // reason unknown-type.
    UsbBridge bridge;
    EXPECT_EQ(ReadUsbBridgeType(c.Type, bridge), c.Known);
    EXPECT_EQ(Described(bridge), c.Choice);
  }
}

// A USB entry's presets: -d options only, the last one counting.
TEST(UsbBridgeType, ReadsPresetsAsSmartctlDoes) {
  // Blanks may stand before -d and after the type, and -d may touch its type. Between two options
  // the separator matters: with a space the second type wins, while the same pair separated by a
  // tab is refused. The last row is refused for the length of its type.
  const struct {
    const char* Presets;
    bool Ok;
    const char* Type;
  } cases[] = {
      {"-d sat", true, "sat"},
      {"", true, ""},
      {"  \t ", true, ""},
      {" \t-d sat,12 ", true, "sat,12"},
      {"-dsat,12", true, "sat,12"},
      {"-d\nsat,12", true, "sat,12"},
      {"-d   usbjmicron,x", true, "usbjmicron,x"},
      {"-d sat,12 -d usbsunplus", true, "usbsunplus"},
      {"-d sat,12\t-d usbsunplus", false, ""},
      {"-d", false, ""},
      {"-d sat,12 -d", false, ""},
      {"-v 9,minutes", false, ""},
      {"-x sat", false, ""},
      {"d sat", false, ""},
      {"-d 0123456789012345678901234567890123456789012345678901234567890123456789012345678901234567890", false, ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Presets);
    // Filled beforehand so that the blank presets prove something: they must clear the string, not
    // just leave it alone.
    std::string type = "left over";
    EXPECT_EQ(ReadUsbPresets(c.Presets, type), c.Ok);
    // After a refusal the content of type is left open, so callers must not use it.
    if (c.Ok) {
      EXPECT_EQ(type, c.Type);
    }
  }
}

// smartctl's order on small databases, each row's answer smartctl's.
TEST(UsbBridgeChoice, FirstMatchRevisionsAndAmbiguity) {
  // An entry whose ID matches but whose revision does not is kept as a candidate while the search
  // goes on. A later revision match replaces it; a later match without a revision confirms it if
  // the type text is equal and makes the choice ambiguous if not. So "sat" followed by "sat,16" is
  // ambiguous although both mean sat16. Expressions must match the whole value: "0x01" does not
  // match revision 0x0100.
  const struct {
    const char* Name;
    std::string Text;
    const char* Choice;
  } cases[] = {
      {"the whole ID must match", Entry("0x152d:0x233", "", "-d usbsunplus"), "unknown not-listed"},
      {"the longest of an alternation counts", Entry("0x152d:0x2|0x152d:0x2338", "", "-d usbsunplus"), "sunplus"},
      {"the first match wins",
       Entry("0x152d:0x2338", "", "-d sat,12") + Entry("0x152d:0x....", "", "-d usbsunplus"),
       "sat12"},
      {"a revision that matches wins at once",
       Entry("0x152d:0x2338", "0x0100", "-d sat,12") + Entry("0x152d:0x2338", "", "-d usbsunplus"),
       "sat12"},
      {"a later revision that matches wins",
       Entry("0x152d:0x2338", "0x0001", "") + Entry("0x152d:0x2338", "0x0100", "-d usbcypress"),
       "cypress 24h"},
      {"a revision that does not match, then another type: ambiguous",
       Entry("0x152d:0x2338", "0x01", "-d usbsunplus") + Entry("0x152d:0x....", "", "-d sat"),
       "unknown ambiguous"},
      {"the type's text decides, not its protocol",
       Entry("0x152d:0x2338", "0x01", "-d sat") + Entry("0x152d:0x2338", "", "-d sat,16"),
       "unknown ambiguous"},
      {"a revision that does not match, then the same type",
       Entry("0x152d:0x2338", "0x01", "-d usbsunplus") + Entry("0x152d:0x2338", "", "-d usbsunplus"),
       "sunplus"},
      {"a revision that does not match and nothing after",
       Entry("0x152d:0x2338", "0x0001", "-d usbjmicron,x") + Entry("0x1234:0x....", "", "-d sat"),
       "jmicron probe x"},
      {"an entry without a revision ends the search",
       Entry("0x152d:0x2338", "", "-d usbjmicron") + Entry("0x152d:0x2338", "0x0100", "-d sat"),
       "jmicron probe"},
      {"drive entries are passed over",
       "{ \"USB MODEL\", \"0x152d:0x2338\", \"\", \"\", \"-d sat\" },\n" + Entry("0x152d:0x2338", "", "-d usbprolific"),
       "prolific"},
      {"IDs are lower-case", Entry("0x152D:0x2338", "", "-d usbsunplus"), "unknown not-listed"},
      {"a type smartctl refuses for the device", Entry("0x152d:0x2338", "", "-d sat,13"), "unknown unknown-type"},
      {"a database without USB entries", "", "unknown not-listed"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Name);
    // The row's entries form a single file, so this tests the order within a file; the order
    // between files has its own test below.
    EXPECT_EQ(Described(TableOf({c.Text}).Choose(JM20338)), c.Choice);
  }
}

// Product 0x2338 matches an entry in both files and takes the first file's type. Product 0x2339
// matches just the pattern in the second, which shows that the search continues past a file
// without a match.
TEST(UsbBridgeChoice, EarlierFilesComeFirst) {
  const UsbBridgeTable table =
      TableOf({Entry("0x152d:0x2338", "", "-d sat,12"), Entry("0x152d:0x....", "", "-d usbjmicron")});
  EXPECT_EQ(table.Size(), 2u);
  EXPECT_EQ(Described(table.Choose(JM20338)), "sat12");
  EXPECT_EQ(Described(table.Choose({0x152d, 0x2339, 0x0100})), "jmicron probe");
}

// A table to which no file was added gives a different reason from one whose files lack the
// device, so a message can tell the two apart.
TEST(UsbBridgeChoice, NoFileIsNoDatabase) {
  EXPECT_EQ(Described(UsbBridgeTable().Choose(JM20338)), "unknown no-database");
}

// The entry's names and types come with the choice, for the messages.
TEST(UsbBridgeChoice, NamesTheDeviceAndBridge) {
  // The adjacent literals join into one string, hence one file with six entries. They cover a
  // family with no device name, one with no bridge name, one with both, one without a semicolon,
  // and one ID listed twice.
  const UsbBridgeTable table = TableOf({
      "{ \"USB: ; ALi M5621\", \"0x0402:0x5621\", \"\", \"\", \"\" },"
      "{ \"USB: Freecom Classic HD 120GB; \", \"0x07ab:0xfccd\", \"\", \"\", \"\" },"
      "{ \"USB: Buffalo DriveStation HD-LBU2 ; Medialogic MLDU11\", \"0x0411:0x01ea\", \"\", \"\", \"-d sat\" },"
      "{ \"USB:Device\", \"0x1234:0x0001\", \"\", \"\", \"-d usbjmicron,x\" },"
      "{ \"USB: Two; JMicron\", \"0x1234:0x0002\", \"0x0001\", \"\", \"-d usbjmicron\" },"
      "{ \"USB: Two; \", \"0x1234:0x0002\", \"\", \"\", \"-d sat\" }",
  });
  // With both names present the bridge goes in parentheses; with one, that name stands alone, and
  // the blanks around the semicolon are dropped. In the last row revision 0x0100 fails the first
  // entry's "0x0001" and the second entry has another type. The choice keeps the first entry's
  // name and type and reports "sat" as OtherType.
  const struct {
    UsbDeviceId Id;
    const char* Name;
    const char* Type;
    const char* OtherType;
  } cases[] = {
      {{0x0402, 0x5621, 0x0100}, "ALi M5621", "", ""},
      {{0x07ab, 0xfccd, 0x0100}, "Freecom Classic HD 120GB", "", ""},
      {{0x0411, 0x01ea, 0x0100}, "Buffalo DriveStation HD-LBU2 (Medialogic MLDU11)", "sat", ""},
      {{0x1234, 0x0001, 0x0100}, "Device", "usbjmicron,x", ""},
      {{0x1234, 0x0002, 0x0100}, "Two (JMicron)", "usbjmicron", "sat"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Name);
    const UsbBridge bridge = table.Choose(c.Id);
    EXPECT_EQ(UsbBridgeName(bridge), c.Name);
    EXPECT_EQ(bridge.DatabaseType, c.Type);
    EXPECT_EQ(bridge.OtherType, c.OtherType);
  }
}

// The USB entries smartctl refuses when it loads the file; the table keeps
// none of that file's entries.
TEST(UsbBridgeChoice, RefusesEntriesSmartctlRefuses) {
  const struct {
    std::string Text;
    const char* Error;
  } cases[] = {
      {"\n" + Entry("0x152d:(0x2338", "", "-d sat"),
       R"(line 3: the vendor:product expression "0x152d:(0x2338" does not compile: Unmatched ( or \()"},
      {Entry("0x152d:0x2338", "(", "-d sat"),
       R"(line 2: the revision expression "(" does not compile: Unmatched ( or \()"},
      {Entry("", "", "-d sat"),
       R"(line 2: the USB entry has no vendor:product expression; write one like "0x152d:0x2338")"},
      {Entry("0x152d:0x2338", "", "-v 9,minutes"),
       R"(line 2: the USB entry's presets "-v 9,minutes" are not one -d option; write "-d TYPE", or "" for a bridge that passes no ATA command)"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Text);
    // Starts with one accepted file, to show that a refused second file leaves the earlier entries
    // in place.
    UsbBridgeTable table = TableOf({Entry("0x152d:0x2338", "", "-d usbsunplus")});
    // The valid entry for product 0x2339 comes before the bad one, so a table that added entries
    // as it checked them would be caught keeping it.
    const DriveDatabaseParse parse = ParseDriveDatabase(Entry("0x152d:0x2339", "", "-d sat") + c.Text);
    // The parser accepts all these texts; the refusal has to come from AddFile, which compiles the
    // expressions and reads the presets.
    ASSERT_EQ(parse.Error, "");
    std::string error;
    EXPECT_FALSE(table.AddFile(parse.Entries, error));
    EXPECT_EQ(error, c.Error);
    EXPECT_EQ(table.Size(), 1u);
    // The reason is not-listed, not no-database, because the first file still counts.
    EXPECT_EQ(Described(table.Choose({0x152d, 0x2339, 0x0100})), "unknown not-listed");
  }
}

// A file that cannot be read or used spoils the whole database, as smartctl
// then refuses to run: every USB disk gets the unknown rule.
TEST(UsbBridgeDatabase, OneBadFileMeansNoDatabase) {
  // The control case: alone, this file gives a usable table and an empty problem. It appears again
  // in two of the rows below, where its entry must no longer be found.
  const DriveDatabaseText good{DriveDatabasePackagePath, Entry("0x152d:0x2338", "", "-d usbjmicron")};
  std::string problem;
  UsbBridgeTable table = UsbBridgeTableFrom({{good}, ""}, problem);
  EXPECT_EQ(problem, "");
  EXPECT_EQ(Described(table.Choose(JM20338)), "jmicron probe");

  // Three ways to spoil the database: a text that does not parse, an expression that does not
  // compile, and a file that could not be read. The first two messages gain the path and line in
  // front; the read problem is passed on unchanged. In the second row the local file is good and
  // would give sat16, yet it is discarded along with the bad one.
  const struct {
    DriveDatabaseTexts Texts;
    const char* Problem;
  } cases[] = {
      {{{{DriveDatabaseLocalPath, "{ \"USB: M; B\",\r\n"}, good}, ""},
       R"(the drive database "/etc/smart_drivedb.h", line 1: a carriage return stands between the tokens; save the file with Unix line ends)"},
      {{{{DriveDatabaseLocalPath, Entry("0x152d:0x2338", "", "-d sat")},
         {DriveDatabasePackagePath, "\n\n" + Entry("(", "", "")}},
        ""},
       R"(the drive database "/usr/share/smartmontools/drivedb.h", line 3: the vendor:product expression "(" does not compile: Unmatched ( or \()"},
      {{{good},
        "cannot read the drive database \"/etc/smart_drivedb.h\": Permission denied; check the file's permissions"},
       "cannot read the drive database \"/etc/smart_drivedb.h\": Permission denied; check the file's permissions"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Problem);
    // Both table and problem are reused from the call before, so each call has to replace them
    // completely; an entry left from the control case would show up as "jmicron probe".
    table = UsbBridgeTableFrom(c.Texts, problem);
    EXPECT_EQ(problem, c.Problem);
    EXPECT_EQ(Described(table.Choose(JM20338)), "unknown no-database");
  }
}

// Debian's smartmontools 7.3: every USB entry reads and names a protocol,
// an unsupported bridge or an NVMe bridge.
TEST(UsbBridgeChoice, EveryUsbEntryOfDebiansDatabase) {
  const DriveDatabaseParse parse = ParseDriveDatabase(DebiansDatabase());
  ASSERT_EQ(parse.Error, "") << "line " << parse.ErrorLine;
  // Stops the test before Entries[0] is read from an empty list.
  ASSERT_FALSE(parse.Entries.empty());
  // The first entry carries the database's version in its family. The thirteen characters include
  // the space after 7.3, so a longer version number starting the same way does not match. With
  // another release installed the test stops here, before the counts mislead.
  ASSERT_EQ(parse.Entries[0].Family.substr(0, 13), "VERSION: 7.3 ") << "the counts below are smartmontools 7.3's";
  UsbBridgeTable table;
  std::string error;
  ASSERT_TRUE(table.AddFile(parse.Entries, error)) << error;
  // Two tallies of the same entries: by protocol, and by the type text as written. The second
  // notices a shift between types that share a protocol.
  std::map<std::string, int> protocols;
  std::map<std::string, int> types;
  for (const DriveDatabaseEntry& e : parse.Entries) {
    if (!IsUsbEntry(e)) continue;
    SCOPED_TRACE("line " + std::to_string(e.Line));
    std::string type;
    // Fatal, since the type is unspecified after a refusal and would spoil both counts.
    ASSERT_TRUE(ReadUsbPresets(e.Presets, type));
    UsbBridge bridge;
    EXPECT_TRUE(ReadUsbBridgeType(type, bridge)) << type;
    ++protocols[ProtocolName(bridge.Protocol)];
    ++types[type];
  }
  // The table's own count must agree with the entries counted by the loop: the eight protocol
  // counts, 112 + 5 + 30 + 17 + 10 + 1 + 19 + 4, also make 198.
  EXPECT_EQ(table.Size(), 198u);
  EXPECT_EQ(protocols,
            (std::map<std::string, int>{{"sat16", 112},
                                        {"sat12", 5},
                                        {"jmicron", 30},
                                        {"sunplus", 17},
                                        {"cypress", 10},
                                        {"prolific", 1},
                                        {"unsupported", 19},
                                        {"nvme", 4}}));
  // Splits the protocol counts further: the 30 JMicron entries are 17 + 10 + 2 + 1 over four
  // spellings, and the 4 NVMe bridges are 2 + 1 + 1 over three.
  EXPECT_EQ(types,
            (std::map<std::string, int>{{"sat", 112},
                                        {"sat,12", 5},
                                        {"usbjmicron", 17},
                                        {"usbjmicron,x", 10},
                                        {"usbjmicron,0", 2},
                                        {"usbjmicron,p", 1},
                                        {"usbsunplus", 17},
                                        {"usbcypress", 10},
                                        {"usbprolific", 1},
                                        {"", 19},
                                        {"sntrealtek", 2},
                                        {"sntjmicron", 1},
                                        {"sntasmedia", 1}}));
}

// Bridges of Debian's database, each chosen as smartctl 7.3 chose it.
TEST(UsbBridgeChoice, DebiansDatabaseAsSmartctlChooses) {
  const DriveDatabaseParse parse = ParseDriveDatabase(DebiansDatabase());
  UsbBridgeTable table;
  std::string error;
  ASSERT_TRUE(table.AddFile(parse.Entries, error)) << error;
  // Several devices appear with more than one revision, because the revision alone changes the
  // answer. For 04b4:6830, 0x0240 gives cypress 24h, 0x0001 gives unsupported, and 0x0300 is
  // ambiguous. An ambiguous choice still has a name to show, while a device that is not listed has
  // an empty one.
  const struct {
    UsbDeviceId Id;
    const char* Choice;
    const char* Name;
  } cases[] = {
      {{0x152d, 0x2338, 0x0100}, "jmicron probe", "JMicron JM20337/8"},
      {{0x152d, 0x2339, 0x0100}, "jmicron probe x", "JMicron JM20339"},
      {{0x059b, 0x0274, 0x0000}, "jmicron port0", "Iomega MDHD500-U (JMicron)"},
      {{0x067b, 0x2507, 0x0100}, "jmicron port0", "Prolific PL2507"},
      {{0x067b, 0x3507, 0x0001}, "jmicron port0 p", "Prolific PL3507"},
      {{0x067b, 0x2773, 0x0100}, "prolific", "Prolific PL2571/2771/2773/2775"},
      {{0x04fc, 0x0c25, 0x0103}, "sunplus", "SunPlus SPDIF225"},
      {{0x0480, 0xa004, 0x0100}, "sunplus", "Toshiba Canvio 500GB (SunPlus)"},
      {{0x0480, 0xa006, 0x0100}, "sat16", "Toshiba"},
      {{0x04b4, 0x6830, 0x0240}, "cypress 24h", "Cypress CY7C68300B/C (AT2LP)"},
      {{0x04b4, 0x6830, 0x0001}, "unsupported", "Cypress CY7C68300A (AT2)"},
      {{0x04b4, 0x6830, 0x0300}, "unknown ambiguous", "Cypress CY7C68300A (AT2)"},
      {{0x0402, 0x5621, 0x0100}, "unsupported", "ALi M5621"},
      {{0x0bf6, 0x1001, 0x0100}, "unsupported", "Addonics HDMU3"},
      {{0x059f, 0x0651, 0x0100}, "unsupported", "LaCie hard disk (FA Porsche design)"},
      {{0x0350, 0x0038, 0x1905}, "sat12", "ViPowER USB3.0 Storage"},
      {{0x0bc2, 0x50a1, 0x0100}, "sat12", "Seagate FreeAgent"},
      {{0x0bc2, 0x1234, 0x0100}, "sat16", "Seagate"},
      {{0x13fd, 0x1040, 0x0106}, "unsupported", "Initio"},
      {{0x13fd, 0x1650, 0x0436}, "sat12", "Initio"},
      {{0x13fd, 0x3920, 0x0100}, "sat16", "Initio"},
      {{0x14cd, 0x6116, 0x0150}, "sat16", "Super Top generic enclosure"},
      {{0x0bda, 0x9210, 0x2100}, "nvme", "Realtek RTL9210"},
      {{0x0bda, 0x9211, 0x0100}, "nvme", "Realtek RTL9211"},
      {{0x2eb9, 0x9211, 0x0100}, "nvme", "Realtek RTL9211"},
      {{0x152d, 0x0583, 0x0100}, "nvme", "JMicron JMS583"},
      {{0x174c, 0x2362, 0x0100}, "nvme", "ASMedia ASM2362"},
      {{0x174c, 0x55aa, 0x0100}, "sat16", "ASMedia"},
      {{0x152d, 0x0539, 0x0100}, "unsupported", "JMicron JMS539"},
      {{0x152d, 0x0539, 0x0205}, "sat16", "JMicron JMS539"},
      {{0x152d, 0x0539, 0x2801}, "sat16", "JMicron JMS539"},
      {{0x152d, 0x0539, 0x0300}, "unknown ambiguous", "JMicron JMS539"},
      {{0x04e8, 0x6032, 0x0000}, "jmicron probe", "Samsung G2 Portable (JMicron)"},
      {{0x04e8, 0x6032, 0x0101}, "sat16", "Samsung G2 Portable"},
      {{0x04e8, 0x6032, 0x0110}, "unknown ambiguous", "Samsung G2 Portable (JMicron)"},
      {{0x1234, 0xabcd, 0x0100}, "unknown not-listed", ""},
  };
  for (const auto& c : cases) {
    // The trace text is four digits, a colon, four digits, a space and four digits: 14 characters
    // and the terminator, which fit in 16.
    char id[16];
    std::snprintf(id, sizeof id, "%04x:%04x %04x", c.Id.Vendor, c.Id.Product, c.Id.Revision);
    SCOPED_TRACE(id);
    const UsbBridge bridge = table.Choose(c.Id);
    EXPECT_EQ(Described(bridge), c.Choice);
    EXPECT_EQ(UsbBridgeName(bridge), c.Name);
  }
}
