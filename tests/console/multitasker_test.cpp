/*
 * Checks which multiplex queries MultitaskerPresent makes, in what order, and which answers count
 * as a host. Each case gives a reset machine its answers, calls the function once and compares the
 * result and the log of queries.
 */
#include <gtest/gtest.h>

#include <cstdint>
#include <map>
#include <vector>

#include "console/multitasker.h"
#include "platform/sim/model/sim_machine.h"

namespace {

TEST(Multitasker, AsksInOrderAndStopsAtTheFirstHost) {
  // The whole sequence, expected when no host is found and also when only the last query, 4680h,
  // finds one.
  const std::vector<uint16_t> all = {0x1687, 0x1600, 0x160A, 0x4680};
  struct Case {
    const char* Name;
    std::map<uint16_t, uint16_t> Answers;
    bool Present;
    std::vector<uint16_t> Queries;
  } cases[] = {
      {"nothing answers", {}, false, all},
      {"DPMI host", {{0x1687, 0x0000}}, true, {0x1687}},
      {"DPMI answer that is not 0000h", {{0x1687, 0x0001}}, false, all},
      {"Windows enhanced mode", {{0x1600, 0x0001}}, true, {0x1687, 0x1600}},
      {"enhanced mode, high byte ignored", {{0x1600, 0x0301}}, true, {0x1687, 0x1600}},
      {"1600h AL 00h", {{0x1600, 0x0000}}, false, all},
      {"1600h AL 80h", {{0x1600, 0x0080}}, false, all},
      {"1600h AL FFh", {{0x1600, 0x00FF}}, false, all},
      {"1600h AL 03h", {{0x1600, 0x0003}}, false, all},
      {"Windows version", {{0x160A, 0x0000}}, true, {0x1687, 0x1600, 0x160A}},
      {"160Ah other answer", {{0x160A, 0x0001}}, false, all},
      {"real or standard mode", {{0x4680, 0x0000}}, true, all},
      {"4680h other answer", {{0x4680, 0x0080}}, false, all},
      {"DPMI and Windows", {{0x1687, 0x0000}, {0x1600, 0x0001}}, true, {0x1687}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.Name);
    // The query log is compared as a whole, so queries left from the case before would fail this
    // one.
    SimReset();
    Machine.Multiplex.Answers = c.Answers;
    EXPECT_EQ(MultitaskerPresent(), c.Present);
    EXPECT_EQ(Machine.Multiplex.Queries, c.Queries);
  }
}

}  // namespace
