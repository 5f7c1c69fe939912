#pragma once
// A room's collector files for the tests that run kestrow-room: PCs in
// both of rsyslog's file formats, a lost message and a lost closing
// message, a drive that refused whose texts are markup, and a lease of a
// PC that sent nothing.
#include <filesystem>
#include <fstream>
#include <string>

#include "support/spawn.h"

namespace room_fixture {

// PC 1, traditional format: a drive switched, one refused whose model,
// serial and DMI serial are markup; its run ended with 161.
inline const std::string Pc1 =
    "Dec 25 13:30:43 10.0.2.11 kestrow: mac=52:54:00:00:00:01 ip=10.0.2.11 dmi_serial=\"A&B <b>bold</b>\" msg=1/3 "
    "drive=01F0h/0 model=\"QEMU HARDDISK\" serial=\"QM00001\" before=disabled after=enabled outcome=switched\n"
    "Dec 25 13:30:43 10.0.2.11 kestrow: mac=52:54:00:00:00:01 ip=10.0.2.11 msg=2/3 drive=01F0h/1 "
    "model=\"<script>alert(1)</script>\" serial=\"<img src=x onerror=alert(2)>\" before=enabled outcome=refused\n"
    "Dec 25 13:30:44 10.0.2.11 kestrow: mac=52:54:00:00:00:01 ip=10.0.2.11 msg=3/3 run=end listed=2 worked=2 "
    "exit=161\n";
// PC 2, omfile's default format: message 2 of 4 and the closing message
// lost.
inline const std::string Pc2 =
    "2026-12-25T13:30:43.123456+00:00 10.0.2.12 kestrow: mac=52:54:00:00:00:02 ip=10.0.2.12 msg=1/4 drive=01F0h/0 "
    "model=\"QEMU HARDDISK\" serial=\"QM00003\" before=disabled after=enabled outcome=switched\n"
    "2026-12-25T13:30:45.123456+00:00 10.0.2.12 kestrow: mac=52:54:00:00:00:02 ip=10.0.2.12 msg=3/4 drive=sda "
    "model=\"QEMU HARDDISK\" serial=\"QM00005\" before=disabled after=enabled outcome=switched\n";
// dnsmasq's leases: PC 1 and PC 3, which sent nothing.
inline const std::string Leases =
    "1767000000 52:54:00:00:00:01 10.0.2.11 * 01:52:54:00:00:00:01\n"
    "1767000000 52:54:00:00:00:03 10.0.2.13 pc3 01:52:54:00:00:00:03\n";

inline void Write(const std::filesystem::path& path, const std::string& text) {
  std::ofstream(path, std::ios::binary) << text;
}

// The collector's folder "log" and the lease file "leases" in folder.
inline void WriteRoom(const std::filesystem::path& folder) {
  std::filesystem::create_directory(folder / "log");
  Write(folder / "log" / "52:54:00:00:00:01.log", Pc1);
  Write(folder / "log" / "52:54:00:00:00:02.log", Pc2);
  Write(folder / "leases", Leases);
}

}  // namespace room_fixture
