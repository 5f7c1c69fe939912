// The PCs that took an address, from the DHCP server's lease file.
#include "room/leases.h"

#include <gtest/gtest.h>

#include <string>

namespace {

// One line for each lease, in the order they come back. A lease without an address still gets the
// blank after its MAC address, which is why two expected lines end in one.
std::string Read(const std::string& text) {
  std::string seen;
  for (const Lease& lease : ReadLeases(text)) seen += lease.Mac + " " + lease.Ip + "\n";
  return seen;
}

// The MAC address is found whether it stands first or second in the line, between blanks or
// commas. The DUID line holds six pairs that look like a MAC address, but they are part of a
// longer run of pairs and give no lease. Letters come out in lower case: AB:CD:EF becomes
// ab:cd:ef.
TEST(RoomLeases, EachLinesMacAddressOnceWithItsAddress) {
  struct Case {
    const char* Name;
    std::string Text;
    std::string Expected;
  } cases[] = {
      {"dnsmasq's lease file, with its DUID line and a DHCPv6 lease",
       "1767000000 52:54:00:00:00:01 192.168.77.50 * 01:52:54:00:00:00:01\n"
       "1767000100 52:54:00:AB:CD:EF 192.168.77.51 pc2 *\n"
       "duid 00:01:00:01:2c:1f:aa:bb:52:54:00:00:00:99\n"
       "1767000200 1234 fd00::5 pc3 00:01:00:01:2c:1f:aa:bb:52:54:00:00:00:03\n",
       "52:54:00:00:00:01 192.168.77.50\n52:54:00:ab:cd:ef 192.168.77.51\n"},
      {"a PC leased twice (its firmware, then the image) counts once, its first line",
       "1767000000 52:54:00:00:00:01 192.168.77.50 * *\n1767000300 52:54:00:00:00:01 192.168.77.60 * *\n",
       "52:54:00:00:00:01 192.168.77.50\n"},
      {"Kea's lease file: commas, a header without a MAC address",
       "address,hwaddr,client_id,valid_lifetime\r\n192.168.77.52,52:54:00:00:00:02,01:52:54:00:00:00:02,3600\r\n",
       "52:54:00:00:00:02 192.168.77.52\n"},
      {"a list of MAC addresses, no address and no line end at the end",
       "52:54:00:00:00:03\n\n52:54:00:00:00:04",
       "52:54:00:00:00:03 \n52:54:00:00:00:04 \n"},
      {"near misses are no addresses", "52:54:00:00:00 1.2.3 1.2.3.256 52-54-00-00-00-05 52:54:00:00:00:0g\n", ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.Name);
    EXPECT_EQ(Read(c.Text), c.Expected);
  }
}

}  // namespace
