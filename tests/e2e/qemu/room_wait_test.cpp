// The room's wait, on a collector that this process feeds over the
// loopback as the PCs would: done once every PC has sent its share; a PC
// that went off short of its messages fails the room at once, named with
// its count, however long the boot time; a room still running waits its
// time out.
#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "room_wait.h"

namespace {

// Longer than any test may take: a wait that ran it out would fail by its
// timeout rather than pass.
constexpr double BootTime = 3600;

std::string Mac(int pc) { return "52:54:00:00:00:0" + std::to_string(pc); }

// The datagrams busybox's syslogd would send for a PC's drives.
void Send(const SyslogListener& collector, int pc, int drives) {
  const int s = socket(AF_INET, SOCK_DGRAM, 0);
  sockaddr_in to{};
  to.sin_family = AF_INET;
  to.sin_port = htons(uint16_t(collector.Port()));
  to.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  for (int drive = 0; drive < drives; ++drive) {
    const std::string message = "<13>Jun  1 12:00:00 kestrow: mac=" + Mac(pc) + " ip=10.0.2.15 drive=01F0h/" +
                                std::to_string(drive) + " before=enabled outcome=not-supported";
    sendto(s, message.data(), message.size(), 0, reinterpret_cast<const sockaddr*>(&to), sizeof to);
  }
  close(s);
}

// A room of PCs, each running or off as running says.
std::vector<RoomPc> Room(const std::vector<bool>& running) {
  std::vector<RoomPc> room;
  for (size_t pc = 0; pc < running.size(); ++pc)
    room.push_back({Mac(int(pc) + 1), [&running, pc] { return running[pc]; }});
  return room;
}

class RoomWait : public ::testing::Test {
 protected:
  void SetUp() override { ASSERT_TRUE(Collector.Open(Error)) << Error; }
  SyslogListener Collector;
  std::string Error;
};

TEST_F(RoomWait, DoneOnceEveryPcHasSentItsShare) {
  const std::vector<bool> running = {true, false};
  Send(Collector, 1, 2);
  Send(Collector, 2, 2);
  EXPECT_EQ(WaitForRoom(Collector, Room(running), 2, BootTime), "");
  EXPECT_EQ(MessagesFrom(Collector, Mac(1)), 2u);
}

TEST_F(RoomWait, APcOffShortOfItsMessagesFailsTheRoomAtOnce) {
  const struct {
    const char* Name;
    std::vector<bool> Running;
    std::vector<int> Sent;
    const char* Reason;
  } cases[] = {
      {"a room that sends nothing", {true, false, true}, {0, 0, 0}, "PC 2 went off after sending 0 of 2 messages"},
      {"one drive's message short", {false, false, true}, {2, 1, 0}, "PC 2 went off after sending 1 of 2 messages"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Name);
    SyslogListener collector;
    ASSERT_TRUE(collector.Open(Error)) << Error;
    for (size_t pc = 0; pc < c.Sent.size(); ++pc) Send(collector, int(pc) + 1, c.Sent[pc]);
    EXPECT_EQ(WaitForRoom(collector, Room(c.Running), 2, BootTime), c.Reason);
  }
}

TEST_F(RoomWait, ARoomStillRunningWaitsItsTimeOut) {
  const std::vector<bool> running = {true, true};
  Send(Collector, 1, 2);
  EXPECT_EQ(WaitForRoom(Collector, Room(running), 2, 2), "the collector received 2 of 4 messages within the boot time");
}

}  // namespace
