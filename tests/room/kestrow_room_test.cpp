// kestrow-room as a user runs it: a folder of the collector's files (its
// .log files only) and single files, the lease file, the report on
// standard output, the page beside it written whole, and the exit codes
// for a room that went well, one with something missing, one with drives
// that did not switch, and files that cannot be read or written.
#include <gtest/gtest.h>

#include <filesystem>
#include <regex>
#include <set>
#include <string>
#include <vector>

#include "room_fixture.h"
#include "support/spawn.h"

namespace {

namespace fs = std::filesystem;
using room_fixture::Write;

const std::string Room = KESTROW_ROOM_PATH;

// What the report says of the first PC, shared by the two tests whose report covers that PC's log.
// The second drive's markup stands here unchanged, since the report is plain text; the page
// escapes it.
const std::string Pc1Line =
    "52:54:00:00:00:01 ip=10.0.2.11 dmi_serial=\"A&B <b>bold</b>\" | 01F0h/0 switched (disabled -> enabled) \"QEMU "
    "HARDDISK\" \"QM00001\" | 01F0h/1 refused (was enabled) \"<script>alert(1)</script>\" \"<img src=x "
    "onerror=alert(2)>\" | listed 2, worked 2, exit 161 | last heard Dec 25 13:30:44\n";

TEST(KestrowRoom, ReportsTheRoomFromAFolderAndTheLeases) {
  TempFolder folder;
  room_fixture::WriteRoom(folder.path());
  // Left out of the folder: a rotated file, a folder, a file of another name.
  Write(folder.path() / "log" / "52:54:00:00:00:04.log.1", "garbage\n");
  // The name ends in .log, so only its being a folder keeps it out.
  fs::create_directory(folder.path() / "log" / "old.log");
  Write(folder.path() / "log" / "notes.txt", "garbage\n");
  const Spawned run = Spawn(folder.path(), Room, {"--leases", "leases", "log"});
  EXPECT_EQ(run.Err, "");
  // The whole output is compared, so the order counts too. The totals follow from the lines above
  // them: one drive switched on the first PC and two on the second make 3, and messages 2 and 4 of
  // the second PC make the 2 missing. The third PC is known from the leases alone.
  EXPECT_EQ(run.Out,
            Pc1Line +
                "52:54:00:00:00:02 ip=10.0.2.12 | 01F0h/0 switched (disabled -> enabled) \"QEMU HARDDISK\" "
                "\"QM00003\" | message 2 of 4 missing | sda switched (disabled -> enabled) \"QEMU HARDDISK\" "
                "\"QM00005\" | closing message (4 of 4) missing | last heard 2026-12-25T13:30:45.123456+00:00\n"
                "\n"
                "outcomes: switched 3, refused 1\n"
                "messages missing: 2\n"
                "booted, sent nothing: 1\n"
                "  52:54:00:00:00:03 ip=10.0.2.13\n");
  // A drive was refused as well, which alone would give 3; something missing outranks it.
  EXPECT_EQ(run.ExitCode, 1);
}

TEST(KestrowRoom, ExitCodeTellsAWholeRoomFromDrivesThatDidNotSwitch) {
  TempFolder folder;
  const std::string good =
      "Dec 25 13:30:43 h kestrow: mac=52:54:00:00:00:09 msg=1/2 drive=sda outcome=switched\n"
      "Dec 25 13:30:44 h kestrow: mac=52:54:00:00:00:09 msg=2/2 run=end listed=1 worked=1 exit=0\n";
  // No .log ending: that filter holds for a folder's files, and a file named on the command line
  // is read without it.
  Write(folder.path() / "good", good);
  Write(folder.path() / "leases", "1767000000 52:54:00:00:00:09 10.0.2.19 * *\n");
  // One drive switched and one refused, with no message missing. The lease of 00:00:09 has no
  // message in this file, so the third case gives 1 although the refused drive alone would give 3.
  Write(folder.path() / "refused.log", room_fixture::Pc1);
  struct Case {
    const char* Name;
    std::vector<std::string> Args;
    int ExitCode;
  } cases[] = {
      {"every PC whole, every drive switched", {"--leases", "leases", "good"}, 0},
      {"whole, but a drive refused", {"good", "refused.log"}, 3},
      {"whole, but a PC in the leases sent nothing", {"--leases", "leases", "refused.log"}, 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.Name);
    const Spawned run = Spawn(folder.path(), Room, c.Args);
    EXPECT_EQ(run.ExitCode, c.ExitCode) << run.Out << run.Err;
  }
}

TEST(KestrowRoom, WritesThePageWholeInPlaceOfAnOldOne) {
  TempFolder folder;
  room_fixture::WriteRoom(folder.path());
  Write(folder.path() / "room.html", "old page");
  // No lease file is given, so no PC can count as silent and the refused drive alone sets the exit
  // code.
  const Spawned run = Spawn(folder.path(), Room, {"--html", "room.html", "log/52:54:00:00:00:01.log"});
  EXPECT_EQ(run.ExitCode, 3) << run.Err;
  const std::string page = ReadText(folder.path() / "room.html");
  EXPECT_EQ(page.rfind("<!DOCTYPE html>\n", 0), 0u) << page;
  // The closing tag and its line end are 8 bytes; with them last, the page was not cut short and
  // nothing of the old one follows.
  EXPECT_EQ(page.substr(page.size() - 8), "</html>\n");
  EXPECT_NE(page.find("<td>&lt;script&gt;alert(1)&lt;/script&gt;</td>"), std::string::npos) << page;
  // Nothing to fetch and nothing to run: the page's elements and
  // attributes are these alone, and the style names no address.
  std::set<std::string> elements, attributes;
  // A tag's name is the second group, and what follows it up to the bracket is the third. Text
  // from a drive that got through unescaped would add its own names, such as script or img, to the
  // sets.
  static const std::regex tag(R"(<(/?)([a-zA-Z0-9!]+)([^>]*)>)"), attribute(R"( ([a-z-]+)=)");
  for (std::sregex_iterator t(page.begin(), page.end(), tag), end; t != end; ++t) {
    elements.insert((*t)[2]);
    // A named copy, because the iterator keeps pointing into the string it was given.
    const std::string inside = (*t)[3];
    for (std::sregex_iterator a(inside.begin(), inside.end(), attribute); a != end; ++a) attributes.insert((*a)[1]);
  }
  EXPECT_EQ(elements,
            (std::set<std::string>{"!DOCTYPE",
                                   "body",
                                   "h1",
                                   "h2",
                                   "head",
                                   "html",
                                   "meta",
                                   "p",
                                   "style",
                                   "table",
                                   "tbody",
                                   "td",
                                   "th",
                                   "thead",
                                   "title",
                                   "tr"}));
  EXPECT_EQ(attributes, (std::set<std::string>{"charset", "class", "colspan", "id", "lang", "rowspan"}));
  EXPECT_EQ(page.find("url("), std::string::npos);
  EXPECT_EQ(page.find("@import"), std::string::npos);
  // No temporary file stays beside the page.
  EXPECT_EQ(folder.Entries(), (std::vector<std::string>{"leases", "log", "room.html"}));
}

TEST(KestrowRoom, FilesThatCannotBeReadOrWrittenEndTheRunWithFour) {
  TempFolder folder;
  room_fixture::WriteRoom(folder.path());
  struct Case {
    const char* Name;
    std::vector<std::string> Args;
    std::string Out, Err;
  } cases[] = {
      {"a log file missing",
       {"log", "gone.log"},
       "",
       "kestrow-room: cannot read \"gone.log\": No such file or directory\n"},
      {"the lease file missing",
       {"--leases", "gone", "log"},
       "",
       "kestrow-room: cannot read \"gone\": No such file or directory\n"},
      {"a folder for the lease file",
       {"--leases", "log", "log"},
       "",
       "kestrow-room: \"log\" is a folder; give the file\n"},
      {"the page's folder missing: the report is out, no page",
       {"--html", "gone/room.html", "log/52:54:00:00:00:01.log"},
       Pc1Line + "\noutcomes: switched 1, refused 1\nmessages missing: 0\nbooted, sent nothing: not known without a "
                 "lease file (--leases)\n",
       "kestrow-room: cannot write the page \"gone/room.html\": No such file or directory\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.Name);
    const Spawned run = Spawn(folder.path(), Room, c.Args);
    EXPECT_EQ(run.ExitCode, 4);
    // Input that cannot be read leaves standard output empty even when the other arguments are
    // good, so no partial report appears. A page that cannot be written fails after the report is
    // out, and its 4 outranks the 3 of the refused drive.
    EXPECT_EQ(run.Out, c.Out);
    EXPECT_EQ(run.Err, c.Err);
  }
  // All cases share the folder, and none may leave a file or create the missing folder.
  EXPECT_EQ(folder.Entries(), (std::vector<std::string>{"leases", "log"}));
}

}  // namespace
