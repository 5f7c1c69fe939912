#pragma once
// The PCs a DHCP server gave an address: read from dnsmasq's lease file,
// one lease a line, "EXPIRY MAC IP HOSTNAME CLIENT-ID":
//   1767000000 52:54:00:00:00:05 192.168.77.55 * 01:52:54:00:00:00:05
// Each line's first field that is a MAC address names the PC, and its first
// IPv4 address is the PC's; a line without a MAC address (dnsmasq's "duid"
// line, a DHCPv6 lease) is passed over. Fields stand between blanks or
// commas, so a list of MAC addresses, one a line, or Kea's lease file reads
// as well.
#include <string>
#include <string_view>
#include <vector>

struct Lease {
  std::string Mac;  // lower case
  std::string Ip;   // empty when the line gives none
};

// The leases of text in their order, each MAC address once (its first line).
std::vector<Lease> ReadLeases(std::string_view text);

// "52:54:00:AB:CD:EF" as "52:54:00:ab:cd:ef", for comparing addresses.
std::string LowerCaseMac(std::string_view mac);
