// The boot image's network-up on a fake PC (fake_pc.h) whose NIC is one
// end of a veth pair in the sandbox's own network namespace, with busybox's
// udhcpd on the other end, on the test's own files: the lease it takes
// and the address it sets.
#include <gtest/gtest.h>

#include <string>

#include "fake_pc.h"

namespace {

class NetworkUp : public ::testing::Test {
 protected:
  void SetUp() override {
    const std::string why = FakePc::CannotRun();
    if (!why.empty()) GTEST_SKIP() << why;
  }
};

// The PC's NIC as sysfs shows it; the network drivers' list; a DHCP
// server with one address to give.
FakePc PcWithNic() {
  FakePc pc;
  pc.File("/sys/class/net/eth0/device", "");
  pc.File("/sys/class/net/eth0/address", "52:54:00:00:00:01\n");
  pc.File("/lib/modules/kestrow/network", "e1000.ko\n");
  pc.File("/etc/udhcpd.conf",
          "interface veth0\nstart 10.9.0.100\nend 10.9.0.100\nlease_file /tmp/udhcpd.leases\n"
          "pidfile /tmp/udhcpd.pid\noption subnet 255.255.255.0\noption router 10.9.0.1\n");
  pc.File("/tmp/udhcpd.leases", "");
  return pc;
}

// busybox's ip names the veth's other end veth0.
const std::string TheWire =
    "ip link add eth0 type veth && ip addr add 10.9.0.1/24 dev veth0 && ip link set veth0 up && ";

// A managed switch's port without STP portfast forwards nothing for about
// 30 s after its link comes up: here the server answers from 11 s on,
// after the 10 s that the image once asked for.
TEST_F(NetworkUp, ALeaseThatComesLateIsTaken) {
  FakePc pc = PcWithNic();
  const Spawned run = pc.Run(TheWire +
                             "(sleep 11; udhcpd -f /etc/udhcpd.conf > /tmp/udhcpd.log 2>&1) & network-up; "
                             "echo \"exit $?\"; ip -4 addr show dev eth0 | grep -o 'inet [0-9./]*'");
  EXPECT_EQ(run.Out, "exit 0\ninet 10.9.0.100/24\n") << run.Err;
  EXPECT_EQ(pc.Read("/tmp/lease"), "10.9.0.100\n");
  EXPECT_EQ(pc.Read("/tmp/mac"), "52:54:00:00:00:01\n");
}

}  // namespace
