// The boot image's unattended run on a fake PC (fake_pc.h): the lines it
// routes from kestrow to the screen, the serial port and the kernel log,
// and its check of the syslog collector's word.
#include <gtest/gtest.h>

#include <regex>
#include <string>
#include <vector>

#include "fake_pc.h"

namespace {

class Unattended : public ::testing::Test {
 protected:
  void SetUp() override {
    const std::string why = FakePc::CannotRun();
    if (!why.empty()) GTEST_SKIP() << why;
  }
};

// busybox's clear.
const std::string Clear = "\x1b[H\x1b[J";

// A drive whose model carries a quote and a backslash.
const char* const OneDrive = R"({ "channels": [ { "base": "1F0h", "drives": [
    { "unit": 0, "model": "KESTROW \"LAB\" \\ DISK", "serial": "S1",
      "auto_offline": { "capable": true, "enabled": false } } ] } ] })";

FakePc PcWithOneDrive(const std::string& words) {
  FakePc pc;
  pc.Machine(OneDrive);
  pc.File("/proc/cmdline", "BOOT_IMAGE=/boot/vmlinuz " + words + " kestrow.then=menu\n");
  pc.File("/sys/class/dmi/id/product_serial", "PC-1 \"7\"\n");
  return pc;
}

// network-up as it ends on a PC whose DHCP server does not answer, or as
// it leaves a lease, after the commands of first: the NIC's MAC address,
// the address, the DNS servers.
const char* const NoLease = "#!/bin/sh\necho 'No DHCP lease on eth0 (52:54:00:00:00:01).' >&2\nexit 1\n";
std::string Lease(const std::string& resolvConf, const std::string& first = "") {
  return "#!/bin/sh\n" + first + "echo 52:54:00:00:00:01 > /tmp/mac\necho 10.0.2.15 > /tmp/lease\nprintf '" +
         resolvConf + "' > /etc/resolv.conf\n";
}
// The lease 2 s after the run's summary, as behind a switch port that
// forwards nothing yet.
const std::string LateLease = Lease("", "until [ -e /tmp/summary ]; do sleep 0.05; done\nsleep 2\n");

TEST_F(Unattended, TheScreenTheSerialPortAndTheKernelLogGetTheProgramsLines) {
  FakePc pc = PcWithOneDrive("kestrow.status");
  const Spawned run = pc.Run("unattended");
  EXPECT_EQ(run.ExitCode, 0);
  EXPECT_EQ(run.Out,
            Clear +
                "Kestrow, unattended: kestrow --status all\n\n"
                "01F0h/0 KESTROW \\\"LAB\\\" \\\\ DISK (S1): read (disabled, can switch)\n\n");
  EXPECT_EQ(pc.Read("/dev/kmsg"),
            "kestrow ended with exit code 0\n"
            "<13>kestrow: dmi_serial=\"PC-1 \\\"7\\\"\" msg=1/2 drive=01F0h/0 model=\"KESTROW \\\"LAB\\\" \\\\ "
            "DISK\" serial=\"S1\" state=disabled outcome=read\n"
            "<13>kestrow: dmi_serial=\"PC-1 \\\"7\\\"\" msg=2/2 run=end listed=1 worked=1 exit=0\n");
  const std::string serial = pc.Read("/dev/ttyS0");
  EXPECT_EQ(serial.rfind("{\n  \"json_format_version\"", 0), 0u) << serial;
  EXPECT_NE(serial.find("\n}\nkestrow ended with exit code 0\n"), std::string::npos) << serial;
}

// A PC without drives is no success: kestrow says so and ends with 163
// (not-found), which the kernel log keeps.
TEST_F(Unattended, APcWithoutDrivesSaysSo) {
  FakePc pc;
  pc.File("/proc/cmdline", "kestrow.offline=on kestrow.then=menu\n");
  const Spawned run = pc.Run("unattended");
  EXPECT_EQ(
      run.Out,
      Clear + "Kestrow, unattended: kestrow --offline on all\nkestrow-sim: No drive found\n\nNo drive was found.\n\n");
  // Its closing message says so to the room.
  EXPECT_EQ(pc.Read("/dev/kmsg"),
            "kestrow ended with exit code 163\n<13>kestrow: msg=1/1 run=end listed=0 worked=0 exit=163\n");
}

// A word that is no address is refused before the network is brought up
// for it, and nothing in it runs.
TEST_F(Unattended, ACollectorThatIsNoAddressIsRefusedWithOneLine) {
  for (const std::string word : {"kestrow.syslog",
                                 "kestrow.syslog=",
                                 "kestrow.syslog=$(touch${IFS}/tmp/x)x",
                                 "kestrow.syslog=10.0.0.256",
                                 "kestrow.syslog=010.0.0.1",
                                 "kestrow.syslog=10.0.2.2:0",
                                 "kestrow.syslog=10.0.2.2:65536",
                                 "kestrow.syslog=collector:",
                                 "kestrow.syslog=a..b",
                                 "kestrow.syslog=-collector",
                                 "kestrow.syslog=tcp:",
                                 "kestrow.syslog=tcp:tcp:10.0.2.2",
                                 "kestrow.syslog=\x1b[2Jx"}) {
    SCOPED_TRACE(word);
    FakePc pc = PcWithOneDrive("kestrow.status " + word);
    pc.File("/bin/network-up", "#!/bin/sh\necho 'network-up ran' >&2\nexit 1\n", true);
    const Spawned run = pc.Run("unattended");
    const std::string shown = word == "kestrow.syslog=\x1b[2Jx" ? "kestrow.syslog=?[2Jx" : word;
    const std::string value = shown == "kestrow.syslog" ? "kestrow.syslog=" : shown;
    EXPECT_NE(
        run.Out.find("(S1): read (disabled, can switch)\nNothing is sent to a syslog collector: " + value +
                     " is not HOST, HOST:PORT or tcp:HOST[:PORT] (an IPv4 address or a host name; a port from 1 to "
                     "65535).\n\n"),
        std::string::npos)
        << run.Out;
    EXPECT_EQ(run.Out.find("network-up ran"), std::string::npos) << run.Out;
    EXPECT_EQ(pc.Read("/tmp/x"), "(none)");
  }
}

TEST_F(Unattended, ACollectorsAddressIsHandedToSyslogdOnceTheNetworkIsUp) {
  const struct {
    const char* Word;
    std::string NetworkUp, Line;
  } cases[] = {
      {"10.0.2.2:5140",
       NoLease,
       "No DHCP lease on eth0 (52:54:00:00:00:01).\nNothing was sent to the syslog collector 10.0.2.2:5140.\n"},
      {"10.0.2.2:5140",
       Lease(""),
       "Handed to syslogd for 10.0.2.2:5140 over UDP, from 10.0.2.15 (52:54:00:00:00:01).\n"},
      {"10.0.2.2:5140",
       LateLease,
       "Waiting up to 60 s for a DHCP lease, to send the report to 10.0.2.2:5140...\n"
       "Handed to syslogd for 10.0.2.2:5140 over UDP, from 10.0.2.15 (52:54:00:00:00:01).\n"},
      {"collector.lab",
       Lease("search lab\\nnameserver 10.0.2.3\\n"),
       "Nothing was sent to the syslog collector collector.lab: collector.lab does not resolve through the DNS "
       "servers 10.0.2.3.\n"},
      {"collector:5140",
       Lease(""),
       "Nothing was sent to the syslog collector collector:5140: collector does not resolve (the DHCP lease named no "
       "DNS server).\n"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Line);
    FakePc pc = PcWithOneDrive(std::string("kestrow.status kestrow.syslog=") + c.Word);
    pc.File("/bin/network-up", c.NetworkUp, true);
    const Spawned run = pc.Run("unattended");
    EXPECT_EQ(run.ExitCode, 0);
    const std::string summary = "01F0h/0 KESTROW \\\"LAB\\\" \\\\ DISK (S1): read (disabled, can switch)\n";
    EXPECT_EQ(run.Out.substr(run.Out.find(summary) + summary.size()), c.Line + "\n") << run.Out;
  }
}

// kestrow.syslog=tcp:HOST[:PORT]: the same RFC 3164 lines syslogd would
// send, one per line, over one TCP connection to a collector in the
// sandbox's own network (busybox's nc listening on its loopback); a
// collector that never answers fails in one line.
TEST_F(Unattended, TcpCarriesEveryMessageToTheCollector) {
  FakePc pc = PcWithOneDrive("kestrow.status kestrow.syslog=tcp:127.0.0.1:5141");
  pc.File("/bin/network-up", Lease("") + "ip link set lo up\nnc -l -p 5141 > /tmp/received &\nsleep 0.2\n", true);
  Spawned run = pc.Run("unattended");
  EXPECT_EQ(run.ExitCode, 0);
  EXPECT_NE(run.Out.find("Sent over TCP to 127.0.0.1:5141, from 10.0.2.15 (52:54:00:00:00:01).\n"), std::string::npos)
      << run.Out;
  const std::string received = pc.Read("/tmp/received");
  const std::regex lines(
      R"(<13>[A-Z][a-z]{2} [ 0-9]\d \d\d:\d\d:\d\d kestrow: mac=52:54:00:00:00:01 ip=10\.0\.2\.15 dmi_serial=".*" )"
      R"(msg=1/2 drive=01F0h/0 .* outcome=read\n)"
      R"(<13>[A-Z][a-z]{2} [ 0-9]\d \d\d:\d\d:\d\d kestrow: mac=52:54:00:00:00:01 ip=10\.0\.2\.15 dmi_serial=".*" )"
      R"(msg=2/2 run=end listed=1 worked=1 exit=0\n)");
  EXPECT_TRUE(std::regex_match(received, lines)) << received;

  FakePc silent = PcWithOneDrive("kestrow.status kestrow.syslog=tcp:127.0.0.1:5142");
  silent.File("/bin/network-up", Lease("") + "ip link set lo up\n", true);
  run = silent.Run("unattended");
  EXPECT_NE(run.Out.find("Nothing was sent to the syslog collector 127.0.0.1:5142 over TCP: the connection failed "
                         "(nc ended with status 1).\n"),
            std::string::npos)
      << run.Out;
}

}  // namespace
