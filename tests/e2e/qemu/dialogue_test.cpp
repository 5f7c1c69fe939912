// kestrow against QEMU's IDE emulation: the drive list with the slots found
// on the legacy primary channel and at port 100h, the spinner for the
// silent secondary channel, the drive choice up to QEMU's missing off-line
// capability, invalid answers, Ctrl+C, and a run without root.
#include <chrono>
#include <utility>
#include <vector>

#include "e2e_guest.h"

namespace {

constexpr double RunSeconds = 90;  // a probe takes about 4 s under TCG

const char* const Banner = "\\11\\Kestrow v1.0";
const char* const PleaseWait = "\\15\\Please wait...";
const char* const Slot1 = "\\7\\ 1) \\14\\01F0h\\2\\/\\14\\0\\2\\. \\15\\KESTROW PRIMARY MASTER\\2\\ (\\14\\KSN-PM-0001\\2\\)";
const char* const Slot2 = "\\7\\ 2) \\14\\01F0h\\2\\/\\14\\1\\2\\. \\15\\KESTROW PRIMARY SLAVE\\2\\ (\\14\\KSN-PS-0002\\2\\)";
const char* const Slot5 = "\\7\\ 5) \\14\\0100h\\2\\/\\14\\0\\2\\. \\15\\KESTROW ISA DISK 100H\\2\\ (\\14\\KSN-ISA-0005\\2\\)";
const char* const Prompt = "\\2\\Select drive (any other=exit): ";

std::string PromptWith(const std::string& typed) { return std::string(Prompt) + "\\7\\" + typed; }

// Waits for the drive prompt of a kestrow just started, watching the first
// column under slot 2's line: the silent slots 3 and 4 turn the spinner
// there before slot 5's line overwrites it. Returns the (character,
// attribute) pairs seen there, in order, without repeats.
std::vector<std::pair<char32_t, uint8_t>> WatchProbe(Screen& last) {
  std::vector<std::pair<char32_t, uint8_t>> seen;
  auto end = std::chrono::steady_clock::now() + std::chrono::seconds(static_cast<int>(RunSeconds));
  while (std::chrono::steady_clock::now() < end) {
    last = TheGuest.Capture();
    if (last.Text(0) != "Kestrow v1.0") continue;  // not yet started on the clean screen
    const ScreenCell& cell = last.Cells[5][0];
    if (cell.Ch != U' ' && (seen.empty() || seen.back() != std::make_pair(cell.Ch, cell.Attr)))
      seen.emplace_back(cell.Ch, cell.Attr);
    if (last.Find("Select drive") >= 0) break;
  }
  return seen;
}

TEST(E2eKestrow, ListsTheQemuDrivesAndTurnsTheSpinnerForSilentSlots) {
  REQUIRE_GUEST_WITH("kestrow");
  TheGuest.Start("kestrow");
  Screen s;
  std::vector<std::pair<char32_t, uint8_t>> spinner = WatchProbe(s);
  ASSERT_GE(s.Find("Select drive"), 0) << s.Dump();
  ExpectRows(s, 0, {Banner, "", PleaseWait, Slot1, Slot2, Slot5, "", Prompt});
  // Slot 3 (the ATAPI drive aborts IDENTIFY) and slot 4 (no drive) each
  // show one phase; slot 5's line then covers the column.
  std::vector<std::pair<char32_t, uint8_t>> want = {{U'|', 12}, {U'/', 12}};
  EXPECT_EQ(spinner, want);
  TheGuest.TypeLine("9");  // a silent number: ends the run
  StepResult r = TheGuest.Finish(RunSeconds);
  ASSERT_TRUE(r.Finished) << r.Shown.Dump();
  EXPECT_EQ(r.Exit, 0);
}

TEST(E2eKestrow, ChoosingAQemuDiskEndsAtTheMissingOfflineCapability) {
  REQUIRE_GUEST_WITH("kestrow");
  // QEMU's SMART data byte 367 is 19h: no enable/disable subcommand. The
  // screen is not cleared: the refusal stands under the list and prompt.
  for (const char* slot : {"1", "2", "5"}) {
    SCOPED_TRACE(std::string("slot ") + slot);
    TheGuest.Start("kestrow");
    ASSERT_TRUE(TheGuest.WaitFor("Select drive", RunSeconds));
    TheGuest.TypeLine(slot);
    StepResult r = TheGuest.Finish(RunSeconds);
    ASSERT_TRUE(r.Finished) << r.Shown.Dump();
    ExpectRows(r.Shown, 0,
               {Banner, "", PleaseWait, Slot1, Slot2, Slot5, "", PromptWith(slot).c_str(), "",
                "\\12\\Enable/disable Automatic Off-line subcommand is not supported !"});
    EXPECT_EQ(r.Exit, 0);
    EXPECT_TRUE(r.TtySame);
  }
}

TEST(E2eKestrow, InvalidAnswersAtTheDrivePrompt) {
  REQUIRE_GUEST_WITH("kestrow");
  for (const char* answer : {"3", "0", "14", "abc"}) {
    SCOPED_TRACE(std::string("answer ") + answer);
    TheGuest.Start("kestrow");
    ASSERT_TRUE(TheGuest.WaitFor("Select drive", RunSeconds));
    TheGuest.TypeLine(answer);
    StepResult r = TheGuest.Finish(RunSeconds);
    ASSERT_TRUE(r.Finished) << r.Shown.Dump();
    ExpectRows(r.Shown, 7, {PromptWith(answer).c_str(), "", "\\12\\Invalid selection !"});
    EXPECT_EQ(r.Exit, 0);
  }
}

TEST(E2eKestrow, CtrlCAtTheDrivePromptEndsWith255AndRestoresTheTerminal) {
  REQUIRE_GUEST_WITH("kestrow");
  TheGuest.Start("kestrow");
  ASSERT_TRUE(TheGuest.WaitFor("Select drive", RunSeconds));
  TheGuest.Type("2");
  TheGuest.Key("C-c");
  StepResult r = TheGuest.Finish(RunSeconds);
  ASSERT_TRUE(r.Finished) << r.Shown.Dump();
  EXPECT_EQ(r.Shown.Text(7), "Select drive (any other=exit): 2^C") << r.Shown.Dump();
  EXPECT_EQ(r.Exit, 255);
  EXPECT_TRUE(r.TtySame) << "stty -g differs after the run";
}

TEST(E2eKestrow, WithoutRootThePortsAreRefusedInOneLine) {
  REQUIRE_GUEST_WITH("kestrow");
  StepResult r = TheGuest.Run("setpriv --reuid=1000 --regid=1000 --clear-groups kestrow", RunSeconds);
  ASSERT_TRUE(r.Finished) << r.Shown.Dump();
  int row = r.Shown.Find("kestrow: ");
  ASSERT_GE(row, 0) << r.Shown.Dump();
  EXPECT_EQ(r.Shown.Line(row), "kestrow: no access to I/O ports 01F0h-01F7h: Operation not permitted (run as root)");
  EXPECT_EQ(r.Exit, 1);
  EXPECT_TRUE(r.TtySame);
}

}  // namespace
