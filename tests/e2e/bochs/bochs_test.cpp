// kestrow against a second ATA emulation that nobody here wrote: Bochs 2.7.
// Its disks answer IDENTIFY, with the obsolete index bit (02h) set in every
// tenth status read, and abort every SMART command (status 51h). So every
// disk is listed in every run, and every choice ends at the SMART read
// without a Data word read while DRQ is clear (Bochs logs each such read).
//
// The suite (ctest E2eBochs) runs beside the QEMU suite. Bochs has no
// -kernel: the same kernel and initramfs boot from an ISOLINUX CD on its
// secondary channel, with two disks on the primary channel and one at
// 100h/108h (IRQ 3). Its serial console is a terminal that a tmux pane
// holds; its own text display runs in a second window. Every run lists all
// three disks (serials BXHD00011, BXHD00012 and BXHD00031, which Bochs
// makes up); the choice of each ends with "Can`t get S.M.A.R.T.
// information... :(" and exit code 0.
#include <fstream>
#include <iterator>
#include <string>

#include "../qemu/e2e_guest.h"

Guest TheGuest;
std::string BootError;

namespace {

// A run takes about 6 s of an idle core, several times that on a loaded one.
constexpr double RunSeconds = 600;
constexpr int Runs = 1;  // each run lists every disk; one choice a disk

const char* const Slot1 =
    "\\7\\ 1) \\14\\01F0h\\2\\/\\14\\0\\2\\. \\15\\KESTROW BOCHS MASTER\\2\\ (\\14\\BXHD00011\\2\\)";
const char* const Slot2 =
    "\\7\\ 2) \\14\\01F0h\\2\\/\\14\\1\\2\\. \\15\\KESTROW BOCHS SLAVE\\2\\ (\\14\\BXHD00012\\2\\)";
const char* const Slot5 =
    "\\7\\ 5) \\14\\0100h\\2\\/\\14\\0\\2\\. \\15\\KESTROW BOCHS 100H\\2\\ (\\14\\BXHD00031\\2\\)";

// Bochs's complaints about Data register reads without DRQ, so far.
int DataReadsWithoutDrq() {
  std::ifstream in(TheGuest.CacheDir() + "/machine/bochs.log");
  std::string line;
  int n = 0;
  while (std::getline(in, line))
    if (line.find("with drq == 0") != std::string::npos) ++n;
  return n;
}

TEST(E2eBochs, EveryDiskListedAndEveryChoiceEndsAtTheRefusedSmartRead) {
  if (!BootError.empty()) FAIL() << "the Bochs guest did not boot: " << BootError;
  const int before = DataReadsWithoutDrq();
  for (int run = 0; run < Runs; ++run) {
    for (const char* slot : {"1", "2", "5"}) {
      SCOPED_TRACE("run " + std::to_string(run + 1) + ", slot " + slot);
      TheGuest.Start("kestrow");
      Screen s;
      ASSERT_TRUE(TheGuest.WaitFor(DrivePrompt, RunSeconds, &s)) << s.Dump();
      TheGuest.TypeLine(slot);
      StepResult r = TheGuest.Finish(RunSeconds);
      ASSERT_TRUE(r.Finished) << r.Shown.Dump();
      ExpectRows(r.Shown,
                 0,
                 {"\\11\\Kestrow v1.0",
                  "",
                  "\\15\\Please wait...",
                  Slot1,
                  Slot2,
                  Slot5,
                  "",
                  (std::string("\\2\\Select drive (any other=exit): \\7\\") + slot).c_str(),
                  "",
                  "\\12\\Can`t get S.M.A.R.T. information... :("});
      EXPECT_EQ(r.Exit, 0);
      EXPECT_TRUE(r.TtySame);
    }
  }
  EXPECT_EQ(DataReadsWithoutDrq(), before)
      << "Bochs logged Data reads without DRQ; see " << TheGuest.CacheDir() << "/machine/bochs.log";
}

class BochsEnvironment : public ::testing::Environment {
 public:
  void SetUp() override {
    if (!TheGuest.Boot(BootError, {{}, {}, "", GuestPeer::Bochs})) return;
    std::printf("[ guest    ] Bochs booted in %.1f s\n", TheGuest.BootSeconds());
  }
  void TearDown() override { TheGuest.PowerOff(); }
};

}  // namespace

int main(int argc, char** argv) {
  ::testing::InitGoogleTest(&argc, argv);
  ::testing::AddGlobalTestEnvironment(new BochsEnvironment);
  return RUN_ALL_TESTS();
}
