// The rig itself: the guest's console carries colours both ways, a typed
// line reaches the program, and the live port backend reaches QEMU's disk.
#include "e2e_guest.h"

TEST(E2eRig, PortBackendReadsIdentifyFromQemuDisk) {
  REQUIRE_GUEST_WITH("kestrow-rig-probe");
  TheGuest.Start("kestrow-rig-probe 1f0 0");
  ASSERT_TRUE(TheGuest.WaitFor("type a line:", 30));
  TheGuest.TypeLine("hello");
  StepResult r = TheGuest.Finish(30);
  ASSERT_TRUE(r.Finished) << r.Shown.Dump();
  ExpectRows(r.Shown, 0,
             {"\\14\\rig\\2\\ probe \\15\\01F0h/0", "status after select 50h", "status after IDENTIFY 58h",
              "model [KESTROW MASTER DISK                     ]", "type a line: hello", "got [hello]"});
  EXPECT_EQ(r.Exit, 7);
  EXPECT_TRUE(r.TtySame);
}
