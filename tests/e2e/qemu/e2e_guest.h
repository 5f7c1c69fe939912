#pragma once
// The booted guest shared by the scenarios, and assertion helpers.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>

#include "guest.h"

extern Guest TheGuest;
extern std::string BootError;

// The drive prompt as it stands once fully drawn: a test that reads the
// screen after it waits for the whole of it, not the first words.
inline const char* const DrivePrompt = "Select drive (any other=exit):";

// Fails the current test when the guest did not boot, or skips it when the
// program it needs was not built.
#define REQUIRE_GUEST_WITH(program)                                            \
  do {                                                                         \
    if (!BootError.empty()) FAIL() << "the guest did not boot: " << BootError; \
    if (!TheGuest.Has(program)) GTEST_SKIP() << program << " was not built";   \
  } while (0)

// Expects the rows from first on to show the markup lines, in order.
inline void ExpectRows(const Screen& screen, int first, std::initializer_list<const char*> rows) {
  int r = first;
  for (const char* markup : rows) {
    EXPECT_TRUE(RowMatches(screen, r, markup))
        << "row " << r << "\n  want: " << markup << "\n  got:  " << screen.Markup(r) << "\nscreen:\n"
        << screen.Dump();
    ++r;
  }
}

// Sector 0 of a disk (a model for a SCSI disk, or /dev/NAME), read in guest
// through the kernel's driver, still holds its mark.
inline void ExpectSectorZero(Guest& guest, const std::string& disk, const std::string& mark) {
  StepResult r = guest.Run("sector0 '" + disk + "'", 90);
  ASSERT_TRUE(r.Finished) << r.Shown.Dump();
  std::string shown = r.Shown.Text(1) + r.Shown.Text(2);  // od puts 16 bytes on a line
  shown.erase(std::remove(shown.begin(), shown.end(), ' '), shown.end());
  EXPECT_EQ(shown, mark) << r.Shown.Dump();
  EXPECT_EQ(r.Exit, 0);
}
