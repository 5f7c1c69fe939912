// The replay build against a capture of the same guest: kestrow-capture
// writes QUINDAX.IDE from QEMU's drives, and kestrow-replay lists them from
// the file.
#include "e2e_guest.h"

namespace {

constexpr double RunSeconds = 90;

TEST(E2eReplay, CaptureWritesTheGuestsDrives) {
  REQUIRE_GUEST_WITH("kestrow-capture");
  StepResult cap = TheGuest.Run("sh -c 'rm -f QUINDAX.IDE; kestrow-capture && wc -c < QUINDAX.IDE'", RunSeconds);
  ASSERT_TRUE(cap.Finished) << cap.Shown.Dump();
  EXPECT_EQ(cap.Exit, 0) << cap.Shown.Dump();
  // One record per base port, the highest 1F0h: 497 records of 1651 bytes.
  EXPECT_NE(cap.Shown.FindLine("Captured 2 drives into QUINDAX.IDE: 497 records, 820547 bytes; not captured: "
                               "01F0h/1 (the file holds one drive per channel)."),
            "")
      << cap.Shown.Dump();
  EXPECT_GE(cap.Shown.Find("820547"), 0) << "wc -c of the file\n" << cap.Shown.Dump();
  // The primary channel's master stands for 1F0h; the slave has no record,
  // and is named.
  EXPECT_NE(
      cap.Shown.FindLine("01F0h/1 KESTROW SLAVE DISK (KSN-PS-0002) not captured: the file holds one drive per channel"),
      "")
      << cap.Shown.Dump();
  for (const char* drive : {"01F0h/0  record 496  KESTROW MASTER DISK (KSN-PM-0001)",
                            "0100h/0  record 256  KESTROW ISA DISK 100H (KSN-ISA-0005)"}) {
    std::string line = cap.Shown.FindLine(drive);
    EXPECT_NE(line, "") << drive << "\n" << cap.Shown.Dump();
    EXPECT_EQ(line.find("not read"), std::string::npos) << line;
  }
}

// Runs on the file the capture above left in the guest's working folder.
TEST(E2eReplay, ReplayBuildListsTheCapturedDrives) {
  REQUIRE_GUEST_WITH("kestrow-replay");
  TheGuest.Start("kestrow-replay");
  Screen s;
  ASSERT_TRUE(TheGuest.WaitFor(DrivePrompt, RunSeconds, &s)) << s.Dump();
  // Both positions of the primary channel answer from record 496 (the
  // master's, with its port and unit), and the probe at 100h from record
  // 256. The secondary's record 368 lies inside the file but is all zeros:
  // no drive, as silent slots.
  ExpectRows(s,
             0,
             {"\\11\\Kestrow v1.0",
              "",
              "\\15\\Please wait...",
              "\\7\\ 1) \\14\\01F0h\\2\\/\\14\\0\\2\\. \\15\\KESTROW MASTER DISK\\2\\ (\\14\\KSN-PM-0001\\2\\)",
              "\\7\\ 2) \\14\\01F0h\\2\\/\\14\\0\\2\\. \\15\\KESTROW MASTER DISK\\2\\ (\\14\\KSN-PM-0001\\2\\)",
              "\\7\\ 5) \\14\\0100h\\2\\/\\14\\0\\2\\. \\15\\KESTROW ISA DISK 100H\\2\\ (\\14\\KSN-ISA-0005\\2\\)",
              "",
              "\\2\\Select drive (any other=exit): "});
  TheGuest.TypeLine("1");
  StepResult r = TheGuest.Finish(RunSeconds);
  ASSERT_TRUE(r.Finished) << r.Shown.Dump();
  EXPECT_GE(r.Shown.Find("Enable/disable Automatic Off-line subcommand is not supported !"), 0) << r.Shown.Dump();
  EXPECT_EQ(r.Exit, 0);
}

}  // namespace
