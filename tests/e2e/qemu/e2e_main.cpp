// The QEMU suite (ctest E2eQemu): one guest boot serves every scenario of
// the IDE PC, the tests running in the order they are written, the driver
// guard last, since it leaves the kernel's ATA drivers loaded; then the
// PCI storage PC and the q35 PC boot guests of their own.
#include <gtest/gtest.h>

#include <cstdio>

#include "e2e_guest.h"

Guest TheGuest;
std::string BootError;

namespace {

class GuestEnvironment : public ::testing::Environment {
 public:
  void SetUp() override {
    if (!TheGuest.Boot(BootError)) return;
    std::printf("[ guest    ] booted in %.1f s\n", TheGuest.BootSeconds());
  }
  void TearDown() override { TheGuest.PowerOff(); }
};

}  // namespace

int main(int argc, char** argv) {
  ::testing::InitGoogleTest(&argc, argv);
  ::testing::AddGlobalTestEnvironment(new GuestEnvironment);
  return RUN_ALL_TESTS();
}
