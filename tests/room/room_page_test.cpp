// kestrow-room's page as a browser shows it: Debian's chromium, headless,
// loads the page from its file (nothing else to fetch: the machine's
// network is closed and chromium is told to stay off it), and its document
// (--dump-dom) and a screenshot (--screenshot) are read back. The document
// must hold the report's rows, cell by cell, with the hostile drive texts
// as text: no script and no image element came from them. The screenshot
// must show the rows' colours: a drive that switched, one that refused, a
// message that did not arrive.
#include <unistd.h>

#include <gtest/gtest.h>

#include <cstdlib>
#include <regex>
#include <string>
#include <vector>

#include "room_fixture.h"
#include "support/spawn.h"

namespace {

const std::string Room = KESTROW_ROOM_PATH;
const std::string PngColours = KESTROW_PNG_COLOURS;
constexpr const char* WindowSize = "1280,900";

// chromium's arguments for one run on the page in folder. As root it
// starts only without its sandbox; for anyone else the sandbox stays.
std::vector<std::string> Chromium(const TempFolder& folder, const std::string& what) {
  std::vector<std::string> args = {"60",
                                   "chromium",
                                   "--headless",
                                   "--disable-gpu",
                                   "--no-first-run",
                                   "--disable-background-networking",
                                   "--disable-component-update",
                                   "--disable-sync",
                                   "--user-data-dir=" + (folder.path() / ("profile-" + what.substr(2, 4))).string(),
                                   std::string("--window-size=") + WindowSize,
                                   what};
  if (geteuid() == 0) args.insert(args.begin() + 2, "--no-sandbox");
  args.push_back("file://" + (folder.path() / "room.html").string());
  return args;
}

std::string Unescaped(std::string text) {
  static const std::pair<const char*, const char*> entities[] = {
      {"&lt;", "<"}, {"&gt;", ">"}, {"&quot;", "\""}, {"&#39;", "'"}, {"&amp;", "&"}};
  for (const auto& [entity, plain] : entities)
    for (size_t at; (at = text.find(entity)) != std::string::npos;) text.replace(at, std::string(entity).size(), plain);
  return text;
}

// The rows of the table with this id in the document, one line each: the
// row's class, then each cell's text between " | ".
std::vector<std::string> Rows(const std::string& dom, const std::string& id) {
  const size_t start = dom.find("<table id=\"" + id + "\">");
  if (start == std::string::npos) return {"no table " + id};
  const std::string table = dom.substr(start, dom.find("</table>", start) - start);
  static const std::regex row(R"re(<tr(?: class="([a-z]+)")?>(.*?)</tr>)re");
  static const std::regex cell(R"(<t[dh][^>]*>(.*?)</t[dh]>)");
  std::vector<std::string> rows;
  for (std::sregex_iterator r(table.begin(), table.end(), row), end; r != end; ++r) {
    std::string line = (*r)[1].str() + ":";
    const std::string cells = (*r)[2].str();
    for (std::sregex_iterator c(cells.begin(), cells.end(), cell); c != end; ++c) line += " | " + Unescaped((*c)[1]);
    rows.push_back(line);
  }
  return rows;
}

void CheckChromiumIsThere() {
  ASSERT_EQ(std::system("command -v chromium >/dev/null"), 0)
      << "no chromium on PATH: install Debian's chromium (scripts/install-deps.sh)";
}

class RoomPage : public testing::Test {
 protected:
  void SetUp() override {
    CheckChromiumIsThere();
    room_fixture::WriteRoom(folder.path());
    const Spawned run = Spawn(folder.path(), Room, {"--leases", "leases", "--html", "room.html", "log"});
    ASSERT_EQ(run.ExitCode, 1) << run.Err;
  }
  TempFolder folder;
};

TEST_F(RoomPage, TheBrowsersDocumentHoldsTheRowsWithHostileTextsAsText) {
  const Spawned run = Spawn(folder.path(), "timeout", Chromium(folder, "--dump-dom"));
  ASSERT_EQ(run.ExitCode, 0) << run.Err;
  const std::string& dom = run.Out;
  EXPECT_EQ(
      Rows(dom, "pcs"),
      (std::vector<std::string>{
          ": | MAC | IP | DMI serial | DMI UUID | last heard | message | drive | model | serial | state | outcome",
          "good: | 52:54:00:00:00:01 | 10.0.2.11 | A&B <b>bold</b> |  | Dec 25 13:30:44 | 1 of 3 | 01F0h/0 | "
          "QEMU HARDDISK | QM00001 | disabled -> enabled | switched",
          "bad: | 2 of 3 | 01F0h/1 | <script>alert(1)</script> | <img src=x onerror=alert(2)> | was enabled | "
          "refused",
          "bad: | 3 of 3 | end of run: listed 2, worked 2, exit 161 | exit 161",
          "good: | 52:54:00:00:00:02 | 10.0.2.12 |  |  | 2026-12-25T13:30:45.123456+00:00 | 1 of 4 | 01F0h/0 | "
          "QEMU HARDDISK | QM00003 | disabled -> enabled | switched",
          "missing: | 2 of 4 | did not arrive | missing",
          "good: | 3 of 4 | sda | QEMU HARDDISK | QM00005 | disabled -> enabled | switched",
          "missing: | 4 of 4 | the closing message did not arrive | missing",
      }));
  EXPECT_EQ(Rows(dom, "outcomes"),
            (std::vector<std::string>{": | outcome | drives", "good: | switched | 3", "bad: | refused | 1"}));
  EXPECT_EQ(Rows(dom, "silent"),
            (std::vector<std::string>{": | MAC | IP", "missing: | 52:54:00:00:00:03 | 10.0.2.13"}));
  // The markup in the drive's and the firmware's texts made no element.
  for (const char* element : {"<script", "<img", "<b>"}) EXPECT_EQ(dom.find(element), std::string::npos) << element;
  EXPECT_NE(dom.find("<td>&lt;script&gt;alert(1)&lt;/script&gt;</td>"), std::string::npos) << dom;
}

TEST_F(RoomPage, TheScreenshotShowsTheRowsColours) {
  const Spawned run =
      Spawn(folder.path(), "timeout", Chromium(folder, "--screenshot=" + (folder.path() / "room.png").string()));
  ASSERT_EQ(run.ExitCode, 0) << run.Err;
  const Spawned colours = Spawn(folder.path(), "python3", {PngColours, (folder.path() / "room.png").string()});
  ASSERT_EQ(colours.ExitCode, 0) << colours.Err;
  ASSERT_EQ(colours.Out.substr(0, colours.Out.find('\n')), "1280x900");
  // The stylesheet's backgrounds of a good, a bad and a missing row, each
  // over more than a cell's worth of pixels.
  for (const char* colour : {"d9f2d9", "f8d0d0", "f8e3b0"}) {
    std::smatch count;
    ASSERT_TRUE(std::regex_search(colours.Out, count, std::regex(std::string("\n") + colour + " ([0-9]+)\n")))
        << colour << " is not in the screenshot:\n"
        << colours.Out.substr(0, 400);
    EXPECT_GT(std::stoi(count[1]), 2000) << colour;
  }
}

}  // namespace
