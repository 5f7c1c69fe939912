// kestrow against QEMU's IDE emulation: the drive list with the slots found
// on the legacy primary channel and at port 100h, the spinner for the
// silent secondary channel, the drive choice up to QEMU's missing off-line
// capability, invalid answers, Ctrl+C, and a run without root.
//
// The list holds slots 1, 2 and 5, the spinner turning for the silent
// slots 3 and 4; the choice of each disk ends at "Enable/disable
// Automatic Off-line subcommand is not supported !". Ctrl+C at the drive
// prompt ends with exit code 255 and the terminal's settings as before.

#include "drive_list.h"
#include "e2e_guest.h"

namespace {

constexpr double RunSeconds = 90;  // a probe takes about 4 s under TCG

TEST(E2eKestrow, ListsTheQemuDrivesAndTurnsTheSpinnerForSilentSlots) {
  REQUIRE_GUEST_WITH("kestrow");
  TheGuest.StartRecording();
  TheGuest.Start("kestrow");
  Screen s;
  ASSERT_TRUE(TheGuest.WaitFor(DrivePrompt, RunSeconds, &s)) << s.Dump();
  // A terminal on the way to tmux (QEMU's stdio keeps output processing)
  // puts a CR before each LF; that one is not the program's.
  std::string stream = StreamMarkup(TheGuest.StopRecording());
  for (size_t at; (at = stream.find("<CR><CR><LF>")) != std::string::npos;) stream.erase(at, 4);
  ExpectRows(s, 0, {Banner, "", PleaseWait, Slot1, Slot2, Slot5, "", Prompt});
  // Slot 3 (the ATAPI drive aborts IDENTIFY) and slot 4 (no drive) each
  // turn the spinner once after their time-out, in the first column under
  // slot 2's line; slot 5's line then overwrites it. The '/' stands only for
  // the moment slot 5 takes to answer, so the stream shows it, not the screen.
  EXPECT_NE(stream.find("KSN-PS-0002\\2\\)<CR><LF>\\12\\|<BS>/<BS>\\7\\ 5) "), std::string::npos) << stream;
  TheGuest.TypeLine("9");  // a number without a drive: ends the run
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
    ASSERT_TRUE(TheGuest.WaitFor(DrivePrompt, RunSeconds));
    TheGuest.TypeLine(slot);
    StepResult r = TheGuest.Finish(RunSeconds);
    ASSERT_TRUE(r.Finished) << r.Shown.Dump();
    ExpectRows(r.Shown, 0, {Banner, "", PleaseWait, Slot1, Slot2, Slot5, "", PromptWith(slot).c_str(), "", Refusal});
    EXPECT_EQ(r.Exit, 0);
    EXPECT_TRUE(r.TtySame);
  }
}

TEST(E2eKestrow, InvalidAnswersAtTheDrivePrompt) {
  REQUIRE_GUEST_WITH("kestrow");
  for (const char* answer : {"3", "0", "14", "abc"}) {
    SCOPED_TRACE(std::string("answer ") + answer);
    TheGuest.Start("kestrow");
    ASSERT_TRUE(TheGuest.WaitFor(DrivePrompt, RunSeconds));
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
  ASSERT_TRUE(TheGuest.WaitFor(DrivePrompt, RunSeconds));
  TheGuest.Type("2");
  // Ctrl+C empties the keyboard: let the 2 reach the line editor first.
  ASSERT_TRUE(TheGuest.WaitFor("exit): 2", RunSeconds));
  TheGuest.Key("C-c");
  StepResult r = TheGuest.Finish(RunSeconds);
  ASSERT_TRUE(r.Finished) << r.Shown.Dump();
  EXPECT_EQ(r.Shown.Text(7), "Select drive (any other=exit): 2^C") << r.Shown.Dump();
  EXPECT_EQ(r.Exit, 255);
  EXPECT_TRUE(r.TtySame) << "stty -g differs after the run";
}

TEST(E2eKestrow, WithoutRootThePortsAreRefusedInOneLine) {
  REQUIRE_GUEST_WITH("kestrow");
  StepResult r = TheGuest.Run("su user -c kestrow", RunSeconds);
  ASSERT_TRUE(r.Finished) << r.Shown.Dump();
  // Discovery's probe at 100h is the first port access of a run.
  ExpectRows(r.Shown, 0, {Banner, ""});
  EXPECT_EQ(r.Shown.FindLine("kestrow: "),
            "kestrow: no access to I/O ports 0100h-0107h: Operation not permitted (run as root)")
      << r.Shown.Dump();
  EXPECT_EQ(r.Exit, 1);
  EXPECT_TRUE(r.TtySame);
}

}  // namespace
