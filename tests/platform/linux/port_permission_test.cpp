// The line a refused ioperm()/iopl() ends the program with.
#include <gtest/gtest.h>

#include <cerrno>

#include "platform/linux/machine/port_access.h"

namespace {

// The input is a line listing the modes with the active one in brackets. An active "none" gives
// the same empty result as an empty line, so a caller needs just one test for "not locked down".
TEST(PortPermission, LockdownModeIsTheBracketedWord) {
  EXPECT_EQ(LockdownMode("none [integrity] confidentiality\n"), "integrity");
  EXPECT_EQ(LockdownMode("none integrity [confidentiality]\n"), "confidentiality");
  EXPECT_EQ(LockdownMode("[none] integrity confidentiality\n"), "");
  EXPECT_EQ(LockdownMode(""), "");
}

TEST(PortPermission, RefusalSaysWhyAndWhatToDo) {
  struct Case {
    const char* Name;
    uint32_t First;
    int Err;
    bool Root;
    // Empty when no lockdown is active. With EPERM and root, this field alone decides between the
    // lockdown advice and the missing-capability advice; the EINVAL row gets no advice at all.
    const char* Lockdown;
    const char* Line;
  } cases[] = {
      {"not root",
       0x1F0,
       EPERM,
       false,
       "",
       "no access to I/O ports 01F0h-01F7h: Operation not permitted (run as root)"},
      {"locked down",
       0x170,
       EPERM,
       true,
       "integrity",
       "no access to I/O ports 0170h-0177h: the kernel is locked down (integrity); start it without "
       "lockdown (Secure Boot off)"},
      {"root without the capability",
       0xC040,
       EPERM,
       true,
       "",
       "no access to I/O ports C040h-C047h: Operation not permitted (this root process lacks "
       "CAP_SYS_RAWIO: run it outside the container or grant that capability)"},
      {"another failure", 0x1F0, EINVAL, true, "", "no access to I/O ports 01F0h-01F7h: Invalid argument"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.Name);
    // The last port is inclusive: 1F0h + 7 prints as 01F0h-01F7h, eight ports, each padded to four
    // hex digits.
    EXPECT_EQ(PortPermissionRefusalLine(c.First, c.First + 7, c.Err, c.Root, c.Lockdown), c.Line);
  }
}

}  // namespace
