// Rooms of PCs booted over a real network, each as an administrator sets
// one up with the manual: a Linux bridge, a server (a network namespace)
// running Debian's dnsmasq and rsyslog with the manual's own lines, read
// from the manual (the netboot folder's README.md, made from
// image/netboot-dnsmasq.md, and doc/room-of-pcs.md), where the way needs
// it the room's own DHCP server (dnsmasq, or ISC Kea with the manual's
// lines) in a namespace of its own, and QEMU PCs on tap devices, each with
// its own MAC address and two disks. All rooms boot side by side, each PC
// once for all the checks.
//
// The ways (the manual's "Which way for which room"):
//   own      Kestrow's dnsmasq is the room's DHCP and TFTP server;
//   dnsmasq  the room's dnsmasq names Kestrow's server (next-server,
//            options 66 and 67, the room's PCs named by dhcp-host), which
//            serves TFTP alone;
//   kea      the same with the room's Kea (client classes);
//   proxy    Kestrow's dnsmasq gives proxy DHCP beside the room's dnsmasq,
//            which hands out addresses alone;
//   tcp      as own, the PCs sending over TCP (the collector's imtcp lines)
//            to the server named by its host name, which dnsmasq's DNS
//            answers, with every fourth datagram and segment to the
//            collector dropped (nftables); one PC has no drive the run
//            reaches (its one disk on NVMe).
// In the proxy room iPXE fetches the kernel and the initramfs from the
// server's web server (busybox httpd), as boot.ipxe's "set files" line
// lets it.
// The words the test substitutes in the manual's lines are the daemons'
// files alone: tftp-root=/srv/kestrow, the collector's folder
// /var/log/kestrow/ and Kea's lease file. The NICs are named, the hosts
// addressed and the room's PCs' MAC addresses chosen as the manual's
// examples have them. The test adds to rsyslog's lines only its work
// folder and no DNS look-ups; dnsmasq runs on its own files
// (--conf-file, --pid-file, --dhcp-leasefile, --log-facility, neither the
// host's resolv.conf nor its hosts file, but a hosts file of the test's
// with the server's name), rsyslogd with -n -f -i and without imuxsock or
// imklog. The boot scripts' words are the manual's
// example: kestrow.offline=on kestrow.syslog=SERVER kestrow.then=poweroff.
//
// A PC that reports must leave in the collector's file for its MAC
// address one line per drive (rsyslog's file format, the host the PC's
// address), numbered msg=n/N, the drive's model, serial, before=enabled and
// outcome=not-supported (QEMU's disks cannot switch), then its closing
// message (run=end, the drives listed and worked on, the exit code), and
// on its serial line "kestrow ended with exit code 160" (163 without a
// drive), then power off. A PC outside
// the room's list gets an address and no boot file; a Secure Boot PC
// behind the proxy is handed ipxe.efi and refuses it. The suite prints a
// table of the PCs: kind, way, booted, reports and the time from QEMU's
// start to the PC's last drive's message.
//
// The network is this process's own (room_main.cpp): the bridges and the
// taps stand in its network namespace, the hosts in namespaces named on
// its own /run/netns, and all of them, with every daemon and QEMU, end
// with it, however it ends.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <regex>
#include <set>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "image_scenario.h"
#include "manual_lines.h"
#include "netboot_folder.h"
#include "room_network.h"
#include "syslog_listener.h"

namespace fs = std::filesystem;

namespace {

// The manual's headings whose blocks a room runs.
const char* const OwnServerLines = "dnsmasq as the room's DHCP and TFTP server";
const char* const NamedServerLines = "Kestrow's server beside a room's DHCP server that names it";
const char* const ProxyLines = "dnsmasq beside a room's DHCP server that cannot be changed (proxy DHCP)";
const char* const CollectorLines = "The collector: one file per PC";
const char* const ExistingCollectorLines = "On a log server that already receives UDP";

struct ManualRef {
  const char* Heading = nullptr;  // none
  int Block = 0;
};

enum class RoomDhcp { None, Dnsmasq, Kea };

struct Room {
  const char* Name;  // its namespaces' and folder's
  const char* Way;   // as the table shows it
  // Kestrow's server: its NIC and address (on a /24) as the manual's lines
  // name them, which the words name as the collector.
  const char* ServerNic;
  const char* Server;
  ManualRef KestrowLines;
  // The room's own DHCP server, at RoomDhcpAddress on its eth0, with the
  // manual's lines added where it names Kestrow's server.
  RoomDhcp Dhcp;
  ManualRef DhcpLines;
  bool FilesOverHttp;  // boot.ipxe's "set files" line set to the server
  // kestrow.syslog's word, the server's address for none; the collector's
  // lines for TCP, added to its first ones; every fourth datagram and
  // segment to the collector's port dropped on its way in (nftables).
  const char* SyslogWord = nullptr;
  ManualRef TcpLines = {};
  bool Lossy = false;
};

const char* const RoomDhcpAddress = "192.168.1.1/24";
// The room's dnsmasq as it was before Kestrow came: addresses, a router.
const char* const RoomDnsmasqOwnLines =
    "port=0\ninterface=eth0\nbind-interfaces\ndhcp-range=192.168.1.100,192.168.1.250,1h\ndhcp-option=3,192.168.1.1\n";

// The manual's blocks: Kestrow's server's lines for each way, the lines
// a room's dnsmasq and a room's Kea take to name it, the collector's
// lines for UDP and those it adds for TCP.
const ManualRef OwnServer{OwnServerLines, 0}, NamedServer{NamedServerLines, 0}, RoomsDnsmasq{NamedServerLines, 1},
    RoomsKea{NamedServerLines, 2}, ProxyServer{ProxyLines, 0}, CollectorUdp{CollectorLines, 0},
    CollectorTcp{CollectorLines, 1};
// The server's own name, as its /etc/hosts gives it, which dnsmasq's DNS
// answers with.
const char* const ServerName = "kestrow-server";

// clang-format off
const Room Rooms[] = {
    {"own",     "DHCP+TFTP",               "eth1", "192.168.77.1", OwnServer,   RoomDhcp::None,    {},           false},
    {"dnsmasq", "room's dnsmasq names it", "eth0", "192.168.1.10", NamedServer, RoomDhcp::Dnsmasq, RoomsDnsmasq, false},
    {"kea",     "room's Kea names it",     "eth0", "192.168.1.10", NamedServer, RoomDhcp::Kea,     RoomsKea,     false},
    {"proxy",   "proxy DHCP, HTTP",        "eth0", "192.168.1.10", ProxyServer, RoomDhcp::Dnsmasq, {},           true},
    {"tcp",     "DHCP+TFTP, TCP, lossy",   "eth1", "192.168.77.1", OwnServer,   RoomDhcp::None,    {},           false,
     "tcp:kestrow-server", CollectorTcp, true},
};
// clang-format on
constexpr size_t RoomCount = std::size(Rooms);

// UefiNvme: a q35 PC whose one disk is on NVMe, which the run does not
// reach: it lists no drive.
enum class Kind { Bios, Uefi, UefiSecureBoot, UefiNvme };
enum class Expect { Reports, NoBootFile, RefusesIpxe };

struct RoomPc {
  size_t Room;
  Kind PcKind;
  const char* Mac;  // the room's PCs as the manual's lines list them
  Expect Outcome;
};

const RoomPc RoomPcs[] = {
    {0, Kind::Bios, "52:54:00:77:00:01", Expect::Reports},
    {0, Kind::UefiSecureBoot, "52:54:00:77:00:02", Expect::Reports},
    {1, Kind::Uefi, "52:54:00:12:34:01", Expect::Reports},
    {1, Kind::Bios, "52:54:00:12:34:99", Expect::NoBootFile},
    {2, Kind::UefiSecureBoot, "52:54:00:12:34:01", Expect::Reports},
    {2, Kind::Bios, "52:54:00:12:34:02", Expect::Reports},
    {2, Kind::Bios, "52:54:00:12:34:99", Expect::NoBootFile},
    {3, Kind::Bios, "52:54:00:01:00:01", Expect::Reports},
    {3, Kind::Uefi, "52:54:00:01:00:02", Expect::Reports},
    {3, Kind::UefiSecureBoot, "52:54:00:01:00:03", Expect::RefusesIpxe},
    {4, Kind::Bios, "52:54:00:77:00:11", Expect::Reports},
    {4, Kind::UefiNvme, "52:54:00:77:00:12", Expect::Reports},
};
constexpr size_t PcCount = std::size(RoomPcs);
// Twelve PCs under TCG share the machine's cores.
constexpr double RoomSeconds = 3 * BootSeconds;

const char* KindName(Kind k) {
  switch (k) {
    case Kind::Bios: return "BIOS, IDE";
    case Kind::Uefi: return "UEFI, AHCI";
    case Kind::UefiSecureBoot: return "UEFI Secure Boot";
    case Kind::UefiNvme: return "UEFI, NVMe only";
  }
  return "";
}

std::vector<GuestDisk> Disks(size_t pc) {
  std::string n = std::to_string(pc + 1);
  bool q35 = RoomPcs[pc].PcKind != Kind::Bios;
  if (RoomPcs[pc].PcKind == Kind::UefiNvme) return {{"", 0, "", "", false, "nvme,serial=KSN-ROOM-" + n + "-NVME"}};
  return {{"ide.0", 0, "KESTROW ROOM PC" + n + " DISK 1", "KSN-ROOM-" + n + "-1", false},
          {q35 ? "ide.1" : "ide.0", q35 ? 0 : 1, "KESTROW ROOM PC" + n + " DISK 2", "KSN-ROOM-" + n + "-2", false}};
}

// The drives' names as the run gives them: the IDE PC's by their ports,
// the AHCI PC's by the kernel's disks, in either order.
std::set<std::string> DriveNames(size_t pc) {
  switch (RoomPcs[pc].PcKind) {
    case Kind::Bios: return {"01F0h/0", "01F0h/1"};
    case Kind::UefiNvme: return {};
    default: return {"/dev/sda", "/dev/sdb"};
  }
}

// kestrow's exit code: QEMU's disks cannot switch (160), no drive (163).
int ExitCode(size_t pc) { return RoomPcs[pc].PcKind == Kind::UefiNvme ? 163 : 160; }

std::string ReadFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

std::string Env(const char* name) {
  const char* v = std::getenv(name);
  return v ? v : "";
}

// The room's manual, which carries the collector's lines.
std::string Manual() { return Env("KESTROW_SOURCE") + "/doc/room-of-pcs.md"; }

// A message's fields, name to value as it stands (quoted values with their
// quotes and escapes).
std::map<std::string, std::string> Fields(const std::string& message) {
  static const std::regex field(R"(([a-z_]+)=("(?:[^"\\]|\\.)*"|[^ "]+))");
  std::map<std::string, std::string> out;
  for (std::sregex_iterator i(message.begin(), message.end(), field), end; i != end; ++i) out[(*i)[1]] = (*i)[2];
  return out;
}

// One line of the collector's file: rsyslog's file format (omfile's
// default), the sender's address as its host.
struct CollectedLine {
  std::string Host, Message;
};

std::vector<CollectedLine> CollectedLines(const std::string& file) {
  static const std::regex line(R"(^\d{4}-\d\d-\d\dT\d\d:\d\d:\d\d[^ ]* ([^ ]+) kestrow: (.*)$)");
  std::vector<CollectedLine> out;
  std::istringstream in(ReadFile(file));
  for (std::string l; std::getline(in, l);) {
    std::smatch m;
    out.push_back(std::regex_match(l, m, line) ? CollectedLine{m[1], m[2]} : CollectedLine{"", l});
  }
  return out;
}

// Whether the PC's closing message, its run's last, has come.
bool RunEnded(const std::string& file) {
  for (const CollectedLine& l : CollectedLines(file))
    if (l.Message.find(" run=end") != std::string::npos) return true;
  return false;
}

class ImageRoom : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    if (!(Folder_ = Pc::Folder("image-room", BootError_)).empty() && StartRooms(BootError_) && StartPcs(BootError_))
      WaitForTheRooms();
  }
  static void TearDownTestSuite() {
    for (Pc& pc : Pcs_) pc.Stop();
    Network_.Close();
  }
  void SetUp() override {
    if (!BootError_.empty()) GTEST_FAIL() << BootError_;
  }

  // The start of the room's addresses ("192.168.1.").
  static std::string Network(size_t room) {
    std::string server = Rooms[room].Server;
    return server.substr(0, server.rfind('.') + 1);
  }
  static std::string RoomFolder(size_t room) { return Folder_ + "/" + Rooms[room].Name; }
  static std::string CollectorFile(size_t pc) {
    return RoomFolder(RoomPcs[pc].Room) + "/log/" + RoomPcs[pc].Mac + ".log";
  }
  // The end of what the PC's serial line showed: the firmware's, GRUB's
  // and the image's last words.
  static std::string SerialEnd(size_t pc) {
    std::string serial = Pcs_[pc].Serial();
    return serial.substr(serial.size() > 3000 ? serial.size() - 3000 : 0);
  }
  static std::string KestrowLog(size_t room) { return RoomFolder(room) + "/kestrow-dnsmasq.log"; }
  static std::string Readme() { return Env("KESTROW_NETBOOT") + "/README.md"; }

  static bool ManualLines(const std::string& file, ManualRef ref,
                          const std::vector<std::pair<std::string, std::string>>& words, std::string& lines,
                          std::string& error) {
    return ManualBlock(file, ref.Heading, ref.Block, lines, error) && SubstituteWords(lines, words, error);
  }

  static bool Daemon(const std::string& ns, const std::vector<std::string>& argv, const std::string& log,
                     std::string& error, const std::vector<std::string>& environment = {}) {
    Daemons_.push_back(log);
    return Network_.Start(ns, argv, log, environment, error);
  }

  static bool StartRooms(std::string& error) {
    for (size_t r = 0; r < RoomCount; ++r)
      if (!Network_.AddBridge(std::string("br-") + Rooms[r].Name, error) || !MakeTftpFolder(r, error) ||
          !StartServer(r, error) || (Rooms[r].Dhcp != RoomDhcp::None && !StartRoomDhcp(r, error)))
        return false;
    // A daemon that refused its lines has ended by now.
    std::this_thread::sleep_for(std::chrono::seconds(2));
    for (size_t d = 0; d < Daemons_.size(); ++d)
      if (!Network_.Running(d)) {
        error = "a daemon ended at its start; its log " + Daemons_[d] + " says:\n" + ReadFile(Daemons_[d]);
        return false;
      }
    return true;
  }

  // The netboot folder with the room's words in both boot scripts, as the
  // manual's example has them, and where the room's web server serves it,
  // boot.ipxe's "set files" line.
  static bool MakeTftpFolder(size_t r, std::string& error) {
    const Room& room = Rooms[r];
    std::string tftp = RoomFolder(r) + "/tftp";
    fs::create_directories(RoomFolder(r) + "/log");
    std::string words = std::string("kestrow.offline=on kestrow.syslog=") +
                        (room.SyslogWord ? room.SyslogWord : room.Server) + " kestrow.then=poweroff";
    return CopyNetbootFolder(tftp, "boot.ipxe", "set kestrow " + words, error) &&
           ReplaceScriptLine(tftp, "grub/grub.cfg", "set kestrow", "set kestrow=\"" + words + "\"", error) &&
           (!room.FilesOverHttp ||
            ReplaceScriptLine(
                tftp, "boot.ipxe", "#set files", std::string("set files http://") + room.Server + "/", error));
  }

  // Kestrow's server: dnsmasq and rsyslog with the manual's lines, and
  // busybox's web server where the room fetches its files over HTTP.
  static bool StartServer(size_t r, std::string& error) {
    const Room& room = Rooms[r];
    std::string folder = RoomFolder(r), tftp = folder + "/tftp", ns = std::string(room.Name) + "-server", lines,
                collector;
    if (!Network_.AddHost(
            ns, room.ServerNic, std::string(room.Server) + "/24", std::string("br-") + room.Name, error) ||
        !ManualLines(Readme(), room.KestrowLines, {{"tftp-root=/srv/kestrow", "tftp-root=" + tftp}}, lines, error))
      return false;
    std::ofstream(folder + "/kestrow-dnsmasq.conf") << lines;
    std::ofstream(folder + "/hosts") << room.Server << " " << ServerName << "\n";
    if (!StartDnsmasq(ns, folder + "/kestrow-dnsmasq", error, "--addn-hosts=" + folder + "/hosts") ||
        !ManualLines(Manual(), CollectorUdp, {{"/var/log/kestrow/", folder + "/log/"}}, collector, error) ||
        (room.TcpLines.Heading && !ManualLines(Manual(), room.TcpLines, {}, lines, error)))
      return false;
    if (room.TcpLines.Heading) collector += lines;
    if (room.Lossy && !DropEveryFourth(ns, folder, error)) return false;
    std::ofstream(folder + "/rsyslog.conf") << "global(workDirectory=\"" << folder << "\" net.enableDNS=\"off\")\n"
                                            << collector;
    if (!Daemon(ns,
                {"rsyslogd", "-n", "-f", folder + "/rsyslog.conf", "-i", folder + "/rsyslog.pid"},
                folder + "/rsyslog.log",
                error))
      return false;
    if (!room.FilesOverHttp) return true;
    std::ofstream(folder + "/httpd.conf") << "";
    return Daemon(ns,
                  {"busybox", "httpd", "-f", "-vv", "-p", "80", "-h", tftp, "-c", folder + "/httpd.conf"},
                  folder + "/httpd.log",
                  error);
  }

  // On the server, every fourth datagram and every fourth TCP segment to
  // the collector's port is dropped on its way in; the datagrams are
  // counted, and the segments dropped.
  static bool DropEveryFourth(const std::string& ns, const std::string& folder, std::string& error) {
    std::ofstream(folder + "/loss.nft") << "table inet loss {\n"
                                           "  chain input {\n"
                                           "    type filter hook input priority 0;\n"
                                           "    udp dport 514 counter\n"
                                           "    udp dport 514 numgen inc mod 4 == 0 drop\n"
                                           "    tcp dport 514 numgen inc mod 4 == 0 counter drop\n"
                                           "  }\n"
                                           "}\n";
    std::string out;
    if (Network_.Run(ns, {"nft", "-f", folder + "/loss.nft"}, out)) return true;
    error = "nft -f " + folder + "/loss.nft: " + out;
    return false;
  }

  // dnsmasq stays root: a process whose user or group changes loses the
  // signal that ends it with the suite.
  static bool StartDnsmasq(const std::string& ns, const std::string& files, std::string& error,
                           const std::string& more = "--no-hosts") {
    return Daemon(ns,
                  {"dnsmasq",
                   "-k",
                   "--conf-file=" + files + ".conf",
                   "--pid-file=" + files + ".pid",
                   "--dhcp-leasefile=" + files + ".leases",
                   "--log-facility=" + files + ".log",
                   "--log-dhcp",
                   "--no-resolv",
                   "--no-hosts",
                   more,
                   "--user=root",
                   "--group=root"},
                  files + ".out",
                  error);
  }

  static bool StartRoomDhcp(size_t r, std::string& error) {
    const Room& room = Rooms[r];
    std::string folder = RoomFolder(r), ns = std::string(room.Name) + "-dhcp", lines;
    if (!Network_.AddHost(ns, "eth0", RoomDhcpAddress, std::string("br-") + room.Name, error)) return false;
    if (room.Dhcp == RoomDhcp::Kea) {
      if (!ManualLines(
              Readme(), room.DhcpLines, {{"/var/lib/kea/kea-leases4.csv", folder + "/room-dhcp.leases"}}, lines, error))
        return false;
      std::ofstream(folder + "/kea-dhcp4.conf") << lines;
      return Daemon(ns,
                    {"kea-dhcp4", "-c", folder + "/kea-dhcp4.conf"},
                    folder + "/kea.log",
                    error,
                    {"KEA_LOCKFILE_DIR=" + folder, "KEA_PIDFILE_DIR=" + folder});
    }
    if (room.DhcpLines.Heading && !ManualLines(Readme(), room.DhcpLines, {}, lines, error)) return false;
    std::ofstream(folder + "/room-dhcp.conf") << RoomDnsmasqOwnLines << lines;
    return StartDnsmasq(ns, folder + "/room-dhcp", error);
  }

  static bool StartPcs(std::string& error) {
    for (size_t pc = 0; pc < PcCount; ++pc) {
      const RoomPc& row = RoomPcs[pc];
      std::string folder = RoomFolder(row.Room) + "/pc" + std::to_string(pc + 1), tap = "tap" + std::to_string(pc + 1);
      fs::create_directories(folder);
      if (!Network_.AddTap(tap, std::string("br-") + Rooms[row.Room].Name, error)) return false;
      PcSetup setup;
      setup.firmware = row.PcKind == Kind::Bios             ? Firmware::Bios
                       : row.PcKind == Kind::UefiSecureBoot ? Firmware::UefiSecureBoot
                                                            : Firmware::Uefi;
      if (row.PcKind == Kind::Uefi || row.PcKind == Kind::UefiNvme) setup.machine = "q35";
      // QEMU's e1000 carries iPXE in its ROM; the UEFI PCs' NIC has none,
      // so OVMF's own PXE boots them.
      if (row.PcKind != Kind::Bios) setup.nic = "virtio-net-pci,romfile=";
      setup.tap = tap;
      setup.mac = row.Mac;
      setup.disks = Disks(pc);
      if (!Pcs_[pc].Start(folder, setup, error)) return false;
    }
    return true;
  }

  static void WaitForTheRooms() {
    double end = SteadySeconds() + RoomSeconds;
    for (bool waiting = true; waiting && SteadySeconds() < end;) {
      waiting = false;
      for (size_t pc = 0; pc < PcCount; ++pc) {
        if (RoomPcs[pc].Outcome != Expect::Reports || Seconds_[pc] > 0) continue;
        if (RunEnded(CollectorFile(pc)))
          Seconds_[pc] = Pcs_[pc].Seconds();
        else
          waiting = waiting || Pcs_[pc].Running();
      }
      std::this_thread::sleep_for(std::chrono::milliseconds(500));
    }
    for (size_t pc = 0; pc < PcCount; ++pc)
      if (RoomPcs[pc].Outcome == Expect::Reports) PoweredOff_[pc] = Pcs_[pc].WaitForPowerOff(RunSeconds);
    for (size_t r = 0; r < RoomCount; ++r)
      if (Rooms[r].Lossy)
        Network_.Run(std::string(Rooms[r].Name) + "-server", {"nft", "list", "table", "inet", "loss"}, Losses_[r]);
    PrintTheTable();
  }

  static void PrintTheTable() {
    std::printf("[ room     ] %-3s %-17s %-24s %-7s %-8s %s\n", "PC", "kind", "way", "booted", "reports", "time");
    for (size_t pc = 0; pc < PcCount; ++pc) {
      const RoomPc& row = RoomPcs[pc];
      std::string serial = Pcs_[pc].Serial();
      bool booted = serial.find("kestrow ended with exit code") != std::string::npos;
      size_t reports = CollectedLines(CollectorFile(pc)).size();
      std::string time = Seconds_[pc] > 0 ? std::to_string(int(Seconds_[pc] + 0.5)) + " s" : "-";
      std::printf("[ room     ] %-3zu %-17s %-24s %-7s %-8zu %s\n",
                  pc + 1,
                  KindName(row.PcKind),
                  Rooms[row.Room].Way,
                  booted ? "yes" : "no",
                  reports,
                  time.c_str());
    }
  }

  static inline std::string Folder_, BootError_;
  static inline RoomNetwork Network_;
  // Each daemon's output, in the order of their start.
  static inline std::vector<std::string> Daemons_;
  static inline Pc Pcs_[PcCount];
  static inline double Seconds_[PcCount] = {};
  static inline bool PoweredOff_[PcCount] = {};
  // What a lossy room's server dropped: its nftables table with counters.
  static inline std::string Losses_[RoomCount];
};

TEST_F(ImageRoom, EachPcOfTheRoomFilesItsNumberedMessagesAndItsClosingOneUnderItsMac) {
  for (size_t pc = 0; pc < PcCount; ++pc) {
    if (RoomPcs[pc].Outcome != Expect::Reports) continue;
    SCOPED_TRACE("PC " + std::to_string(pc + 1) + " (" + RoomPcs[pc].Mac + ")");
    std::string file = ReadFile(CollectorFile(pc));
    std::vector<CollectedLine> lines = CollectedLines(CollectorFile(pc));
    const size_t drives = DriveNames(pc).size(), messages = drives + 1;
    std::set<std::string> names, disks, expectedDisks, numbers, expectedNumbers;
    for (const GuestDisk& d : Disks(pc))
      if (d.Device.empty()) expectedDisks.insert("model=\"" + d.Model + "\" serial=\"" + d.Serial + "\"");
    for (size_t n = 1; n <= messages; ++n) expectedNumbers.insert(std::to_string(n) + "/" + std::to_string(messages));
    for (const CollectedLine& line : lines) {
      std::map<std::string, std::string> f = Fields(line.Message);
      EXPECT_EQ(f["mac"], RoomPcs[pc].Mac) << line.Message;
      EXPECT_EQ(f["ip"].rfind(Network(RoomPcs[pc].Room), 0), 0u) << line.Message;
      EXPECT_EQ(line.Host, f["ip"]) << "the collector's host is the sender's address: " << line.Message;
      numbers.insert(f["msg"]);
      if (f.count("run")) {
        EXPECT_EQ(f["msg"], std::to_string(messages) + "/" + std::to_string(messages)) << line.Message;
        EXPECT_EQ(f["run"] + " " + f["listed"] + " " + f["worked"] + " " + f["exit"],
                  "end " + std::to_string(drives) + " " + std::to_string(drives) + " " + std::to_string(ExitCode(pc)))
            << line.Message;
        continue;
      }
      EXPECT_EQ(f["before"], "enabled") << line.Message;
      EXPECT_EQ(f["outcome"], "not-supported") << line.Message;
      EXPECT_EQ(f.count("after"), 0u) << line.Message;
      names.insert(f["drive"]);
      disks.insert("model=" + f["model"] + " serial=" + f["serial"]);
    }
    EXPECT_EQ(lines.size(), messages) << file << "\nthe serial line's end:\n" << SerialEnd(pc);
    EXPECT_EQ(numbers, expectedNumbers) << file;
    EXPECT_EQ(names, DriveNames(pc)) << file;
    EXPECT_EQ(disks, expectedDisks) << file;
  }
}

TEST_F(ImageRoom, EachPcOfTheRoomEndsItsRunWithItsExitCodeAndPowersOffSecureBootWhereItWasOn) {
  for (size_t pc = 0; pc < PcCount; ++pc) {
    if (RoomPcs[pc].Outcome != Expect::Reports) continue;
    SCOPED_TRACE("PC " + std::to_string(pc + 1));
    std::string serial = Pcs_[pc].Serial();
    EXPECT_NE(serial.find(EndLine("kestrow", ExitCode(pc))), std::string::npos) << serial;
    EXPECT_TRUE(PoweredOff_[pc]);
    // The kernel says so when the firmware started it under Secure Boot.
    bool secureBoot = serial.find("EFI stub: UEFI Secure Boot is enabled.") != std::string::npos;
    EXPECT_EQ(secureBoot, RoomPcs[pc].PcKind == Kind::UefiSecureBoot) << SerialEnd(pc);
  }
}

// The lossy room's PCs send over TCP: segments were lost and sent again,
// no datagram came, and every message arrived (the test above).
TEST_F(ImageRoom, OverTcpTheLossyRoomLostSegmentsAndNoMessage) {
  static const std::regex datagrams(R"(udp dport 514 counter packets ([0-9]+) )"),
      segmentsDropped(R"(tcp dport 514 numgen inc mod 4 (?:== )?0 counter packets ([0-9]+) )");
  for (size_t r = 0; r < RoomCount; ++r) {
    if (!Rooms[r].Lossy) continue;
    std::smatch udp, tcp;
    ASSERT_TRUE(std::regex_search(Losses_[r], udp, datagrams)) << Losses_[r];
    ASSERT_TRUE(std::regex_search(Losses_[r], tcp, segmentsDropped)) << Losses_[r];
    EXPECT_EQ(udp[1], "0") << Losses_[r];
    EXPECT_NE(tcp[1], "0") << Losses_[r];
  }
}

TEST_F(ImageRoom, APcNotNamedAsTheRoomsGetsAnAddressAndNoBootFile) {
  for (size_t pc = 0; pc < PcCount; ++pc) {
    if (RoomPcs[pc].Outcome != Expect::NoBootFile) continue;
    SCOPED_TRACE("PC " + std::to_string(pc + 1));
    // It was on the network the whole time the room's PCs took to report.
    EXPECT_NE(ReadFile(RoomFolder(RoomPcs[pc].Room) + "/room-dhcp.leases").find(RoomPcs[pc].Mac), std::string::npos);
    EXPECT_FALSE(fs::exists(CollectorFile(pc)));
    EXPECT_EQ(Pcs_[pc].Serial().find("kestrow"), std::string::npos) << Pcs_[pc].Serial();
  }
}

TEST_F(ImageRoom, TheProxyHandsUefiPcsIpxeWhichSecureBootRefuses) {
  for (size_t pc = 0; pc < PcCount; ++pc) {
    if (RoomPcs[pc].Outcome != Expect::RefusesIpxe) continue;
    SCOPED_TRACE("PC " + std::to_string(pc + 1));
    EXPECT_TRUE(Pcs_[pc].WaitForSerial("Access Denied", RunSeconds)) << Pcs_[pc].Serial();
    EXPECT_FALSE(fs::exists(CollectorFile(pc)));
  }
  for (size_t r = 0; r < RoomCount; ++r)
    if (Rooms[r].KestrowLines.Heading == std::string(ProxyLines)) {
      std::string log = ReadFile(KestrowLog(r));
      EXPECT_NE(log.find("/tftp/ipxe.efi to "), std::string::npos) << log;
      EXPECT_EQ(log.find("/tftp/shimx64.efi to "), std::string::npos) << log;
    }
}

TEST_F(ImageRoom, IpxeFetchesTheKernelAndInitramfsOverHttpWhereBootIpxeSaysSo) {
  for (size_t pc = 0; pc < PcCount; ++pc) {
    size_t r = RoomPcs[pc].Room;
    if (!Rooms[r].FilesOverHttp || RoomPcs[pc].Outcome != Expect::Reports) continue;
    SCOPED_TRACE("PC " + std::to_string(pc + 1));
    std::vector<CollectedLine> lines = CollectedLines(CollectorFile(pc));
    ASSERT_FALSE(lines.empty());
    // The firmware, iPXE and the image hold the same lease.
    std::string ip = Fields(lines.front().Message)["ip"];
    std::string http = ReadFile(RoomFolder(r) + "/httpd.log"), tftp = ReadFile(KestrowLog(r));
    for (const char* file : {"/vmlinuz", "/initrd.img"}) {
      EXPECT_TRUE(std::regex_search(http, std::regex("\\[::ffff:" + ip + "\\]:[0-9]+: url:" + file + "\n"))) << http;
      EXPECT_EQ(tftp.find(std::string("/tftp") + file + " to " + ip + "\n"), std::string::npos) << tftp;
    }
  }
}

TEST_F(ImageRoom, TheServersOnlyNotFoundLinesAreTheOnesTheManualCallsHarmless) {
  // The files shim and GRUB ask for in case the server has them.
  static const std::regex harmless(R"(/tftp/(revocations_sku\.efi|revocations_sbat\.efi|shim_certificate_0\.efi|)"
                                   R"(grub/x86_64-efi/[a-z]+\.lst) not found for )");
  size_t notFound = 0;
  for (size_t r = 0; r < RoomCount; ++r) {
    std::istringstream log(ReadFile(KestrowLog(r)));
    for (std::string line; std::getline(log, line);) {
      if (line.find(" not found") == std::string::npos) continue;
      ++notFound;
      EXPECT_TRUE(std::regex_search(line, harmless)) << line;
    }
  }
  EXPECT_GT(notFound, 0u) << "shim asks for its optional files on every UEFI PC";
}

// The variant for a server whose rsyslog already takes UDP, checked by
// rsyslogd -N1 against a copy of Debian's stock rsyslog.conf with its
// imudp lines turned on, its rsyslog.d in the test's folder. The manual's
// first lines are refused there, as the manual says.
TEST(ImageRoomCollector, TheExistingServerVariantPassesRsyslogsCheckWhereTheFirstLinesAreRefused) {
  std::string error, folder = Pc::Folder("image-room-existing-collector", error);
  ASSERT_FALSE(folder.empty()) << error;
  std::string stock = ReadFile(Env("KESTROW_SOURCE") + "/tests/e2e/room/debian-rsyslog.conf");
  std::string fresh, variant;
  ASSERT_TRUE(SubstituteWords(stock,
                              {{"#module(load=\"imudp\")", "module(load=\"imudp\")"},
                               {"#input(type=\"imudp\" port=\"514\")", "input(type=\"imudp\" port=\"514\")"},
                               {"/etc/rsyslog.d/", folder + "/rsyslog.d/"}},
                              error))
      << error;
  ASSERT_TRUE(ManualBlock(Manual(), CollectorLines, 0, fresh, error)) << error;
  ASSERT_TRUE(ManualBlock(Manual(), ExistingCollectorLines, 0, variant, error)) << error;
  fs::create_directories(folder + "/rsyslog.d");
  std::ofstream(folder + "/rsyslog.conf") << stock;
  std::string out;
  std::ofstream(folder + "/rsyslog.d/kestrow.conf") << fresh;
  EXPECT_EQ(RunProgram({"rsyslogd", "-N1", "-f", folder + "/rsyslog.conf"}, &out), 1) << out;
  EXPECT_NE(out.find("module 'imudp' already in this config, cannot be added"), std::string::npos) << out;
  std::ofstream(folder + "/rsyslog.d/kestrow.conf", std::ios::trunc) << variant;
  EXPECT_EQ(RunProgram({"rsyslogd", "-N1", "-f", folder + "/rsyslog.conf"}, &out), 0) << out;
}

}  // namespace
