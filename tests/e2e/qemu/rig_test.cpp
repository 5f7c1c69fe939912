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
  ExpectRows(r.Shown,
             0,
             {"\\14\\rig\\2\\ probe \\15\\01F0h/0",
              "status after select 50h",
              "status after IDENTIFY 58h",
              "model [KESTROW MASTER DISK                     ]",
              "type a line: hello",
              "got [hello]"});
  EXPECT_EQ(r.Exit, 7);
  EXPECT_TRUE(r.TtySame);
}

// A block above 3FFh goes through iopl(3): here the IDE function's
// bus-master registers at C040h (its BAR4 on this machine; a read of the
// status register there is harmless). Without root it is refused.
TEST(E2eRig, BlockAbove3FFhIsReachedAsRootOnly) {
  REQUIRE_GUEST_WITH("kestrow-rig-probe");
  StepResult root = TheGuest.Run("kestrow-rig-probe read c042", 30);
  ASSERT_TRUE(root.Finished) << root.Shown.Dump();
  EXPECT_EQ(root.Shown.Text(0).rfind("C042h: ", 0), 0u) << root.Shown.Dump();
  EXPECT_EQ(root.Exit, 0);
  StepResult user = TheGuest.Run("su user -c 'kestrow-rig-probe read c042'", 30);
  ASSERT_TRUE(user.Finished) << user.Shown.Dump();
  EXPECT_EQ(user.Shown.FindLine("kestrow-rig-probe: "),
            "kestrow-rig-probe: no access to I/O ports C040h-C047h: Operation not permitted (run as root)")
      << user.Shown.Dump();
  EXPECT_EQ(user.Exit, 1);
}
