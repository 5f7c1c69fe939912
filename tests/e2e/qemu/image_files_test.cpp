// What the boot image carries, read out of the built image: the programs
// as built (stripped), and of the kernel's drivers only the USB keyboard's,
// the disk drivers of the kernel way (AHCI, USB storage), the capture
// stick's FAT, the wired NICs' and, for a Secure Boot start alone, the PCI
// IDE controllers' (libata); never NVMe, SCSI or virtio storage; and
// smartmontools' drive database where the program reads it.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <fstream>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "guest.h"
#include "pc.h"

namespace {

// Unpacks the initramfs of the image named by KESTROW_IMAGE once for the suite, then checks its
// files without starting a PC. The suite's setup leaves the tree's path in Root or the reason for
// a failure in Error, and the tests only read the tree under Root. One test compares the programs
// byte by byte with those under KESTROW_E2E_BIN, one compares the set of modules with a full list,
// and three read the lists keyboard, locked-down and storage that lie beside the modules. The
// tests need no order among themselves.
class ImageFiles : public ::testing::Test {
 protected:
  // gtest runs this once, before the first test. A failure is kept in Error instead of being
  // asserted here, so that SetUp can fail each test with the reason.
  static void SetUpTestSuite() {
    std::string folder = Pc::Folder("image-files", Error);
    const char* image = std::getenv("KESTROW_IMAGE");
    // Returns without writing a reason, so SetUp stops the tests here only through the text that
    // Pc::Folder put into Error.
    if (folder.empty()) return;
    if (!image) {
      Error = "KESTROW_IMAGE must be set (ctest sets it)";
      return;
    }
    // Set before the unpacking, so a filled Root does not show that the tree is there; only an
    // empty Error does.
    Root = folder + "/root";
    std::string out;
    // The word after the script becomes $0, so $1 is the image, $2 the folder and $3 Root; passed
    // this way, paths with spaces stay whole. After the cd, ../initrd.img is the file just
    // extracted into the folder. The mkdir has no -p and fails if root exists already, so the
    // folder must come without one.
    if (RunProgram({"sh",
                    "-c",
                    "set -e; xorriso -osirrox on -indev \"$1\" -extract /boot/initrd.img \"$2/initrd.img\" 2>/dev/null;"
                    "mkdir \"$3\"; cd \"$3\"; xz -dc ../initrd.img | cpio -id --quiet",
                    "sh",
                    image,
                    folder,
                    Root},
                   &out) != 0)
      Error = "cannot unpack the image's initramfs: " + out;
  }
  // GTEST_FAIL is fatal, and gtest skips a test's body after a fatal failure in SetUp, so no test
  // reads a tree that was not unpacked.
  void SetUp() override {
    if (!Error.empty()) GTEST_FAIL() << Error;
  }
  static std::string Root, Error;
};

// The class only declares these two, without inline, so they need this one definition outside it.
std::string ImageFiles::Root, ImageFiles::Error;

TEST_F(ImageFiles, TheProgramsAreTheOnesBuiltWithoutTheirSymbols) {
  const char* bin = std::getenv("KESTROW_E2E_BIN");
  ASSERT_NE(bin, nullptr);
  for (const char* program : {"kestrow", "kestrow-capture", "kestrow-replay"}) {
    // Root/.. is the test's folder: the stripped copies land beside the unpacked tree and not in
    // it, and strip -o leaves the built program as it is.
    std::string built = std::string(bin) + "/" + program, stripped = Root + "/../" + program + ".stripped";
    ASSERT_EQ(RunProgram({"strip", "-o", stripped, built}), 0);
    // cmp returns 0 only for identical bytes, so the image's programs must match what strip makes
    // with no further options. A difference is noted and the loop goes on to the next program.
    EXPECT_EQ(RunProgram({"cmp", stripped, Root + "/bin/" + program}), 0) << program << " differs from " << built;
  }
}

// The database where Debian's package installs it, which the program
// reads when no other is there: kestrow-sim on USB disks whose bridges it
// names, reading the image's copy. Without a database both disks would
// be listed through SAT-16.
TEST_F(ImageFiles, TheDriveDatabaseChoosesTheUsbBridgesProtocols) {
  const char* bin = std::getenv("KESTROW_E2E_BIN");
  ASSERT_NE(bin, nullptr);
  const std::string database = Root + "/usr/share/smartmontools/drivedb.h", machine = Root + "/../usb-pc.json",
                    errors = Root + "/../usb-pc.err";
  // Toshiba's Stor.E D10 (Initio INIC-1610PL) takes the 12-byte SAT
  // command alone; ALi's M5621 passes no ATA command.
  std::ofstream(machine) << R"({ "drive_database": ")" << database << R"(", "kernel_disks": [
      { "name": "sda", "bus": "usb", "usb_id": "0939:0b13", "usb_revision": "0100h",
        "drive": { "model": "STORE D10 DISK", "serial": "T1" } },
      { "name": "sdb", "bus": "usb", "usb_id": "0402:5621", "usb_revision": "0100h",
        "drive": { "model": "ALI M5621 DISK", "serial": "A1" } } ] })";
  std::string out, named;
  ASSERT_EQ(RunProgram({"sh",
                        "-c",
                        "\"$1\" --virtual-clock \"$2\" --list --json 2>\"$3\"",
                        "sh",
                        std::string(bin) + "/kestrow-sim",
                        machine,
                        errors},
                       &out),
            0)
      << out;
  const nlohmann::json document = nlohmann::json::parse(out, nullptr, false);
  ASSERT_TRUE(document.is_object()) << out;
  ASSERT_EQ(document["drives"].size(), 1u) << out;
  const nlohmann::json& device = document["drives"][0]["device"];
  EXPECT_EQ(device["name"], "/dev/sda") << out;
  EXPECT_EQ(device["type"], "sat") << out;
  EXPECT_EQ(device["kestrow_cdb_bytes"], 12) << out;
  const char* const unsupported = "sdb: USB 0402:5621 ALi M5621: this adapter passes no ATA commands";
  EXPECT_EQ(document["not_reached"], nlohmann::json::array({unsupported})) << out;
  ASSERT_EQ(RunProgram({"cat", errors}, &named), 0) << named;
  EXPECT_EQ(named, std::string("kestrow-sim: ") + unsupported + "\n");
}

TEST_F(ImageFiles, OnlyTheKeyboardDiskCaptureAndNetworkDriversAreCarried) {
  std::string out;
  ASSERT_EQ(RunProgram({"sh", "-c", "cd \"$1\" && ls *.ko", "sh", Root + "/lib/modules/kestrow"}, &out), 0) << out;
  std::set<std::string> carried;
  std::istringstream names(out);
  for (std::string name; names >> name;) carried.insert(name);
  const std::set<std::string> expected = {// USB keyboard: the host controllers, USB core, HID.
                                          "usb-common.ko",
                                          "usbcore.ko",
                                          "ehci-hcd.ko",
                                          "ehci-pci.ko",
                                          "ohci-hcd.ko",
                                          "ohci-pci.ko",
                                          "uhci-hcd.ko",
                                          "xhci-hcd.ko",
                                          "xhci-pci.ko",
                                          "hid.ko",
                                          "usbhid.ko",
                                          "hid-generic.ko",
                                          // Disks: AHCI, USB storage, the SCSI disk and its checksums.
                                          "libata.ko",
                                          "libahci.ko",
                                          "ahci.ko",
                                          "scsi_common.ko",
                                          "scsi_mod.ko",
                                          "usb-storage.ko",
                                          "ums-cypress.ko",
                                          "uas.ko",
                                          "sd_mod.ko",
                                          "t10-pi.ko",
                                          "crc-t10dif.ko",
                                          "crct10dif_common.ko",
                                          "crct10dif_generic.ko",
                                          "crc64.ko",
                                          "crc64-rocksoft.ko",
                                          "crc64_rocksoft_generic.ko",
                                          // Capture stick: FAT.
                                          "fat.ko",
                                          "vfat.ko",
                                          "nls_cp437.ko",
                                          "nls_ascii.ko",
                                          // Under Secure Boot alone: the PCI IDE drivers.
                                          "ata_piix.ko",
                                          "pata_ali.ko",
                                          "pata_amd.ko",
                                          "pata_artop.ko",
                                          "pata_atiixp.ko",
                                          "pata_atp867x.ko",
                                          "pata_cmd64x.ko",
                                          "pata_efar.ko",
                                          "pata_hpt366.ko",
                                          "pata_hpt37x.ko",
                                          "pata_it8213.ko",
                                          "pata_it821x.ko",
                                          "pata_jmicron.ko",
                                          "pata_marvell.ko",
                                          "pata_mpiix.ko",
                                          "pata_netcell.ko",
                                          "pata_ninja32.ko",
                                          "pata_ns87410.ko",
                                          "pata_ns87415.ko",
                                          "pata_oldpiix.ko",
                                          "pata_pdc2027x.ko",
                                          "pata_pdc202xx_old.ko",
                                          "pata_piccolo.ko",
                                          "pata_rdc.ko",
                                          "pata_rz1000.ko",
                                          "pata_sch.ko",
                                          "pata_serverworks.ko",
                                          "pata_sil680.ko",
                                          "pata_sis.ko",
                                          "pata_triflex.ko",
                                          "pata_via.ko",
                                          "ata_generic.ko",
                                          // Network report: the NICs with their PHY and bus helpers.
                                          "e1000.ko",
                                          "e1000e.ko",
                                          "dca.ko",
                                          "i2c-algo-bit.ko",
                                          "igb.ko",
                                          "libphy.ko",
                                          "realtek.ko",
                                          "mdio_devres.ko",
                                          "r8169.ko",
                                          "tg3.ko",
                                          "virtio_ring.ko",
                                          "virtio_pci_modern_dev.ko",
                                          "virtio_pci_legacy_dev.ko",
                                          "virtio.ko",
                                          "virtio_pci.ko",
                                          "failover.ko",
                                          "net_failover.ko",
                                          "virtio_net.ko"};
  EXPECT_EQ(carried, expected);
}

TEST_F(ImageFiles, TheKeyboardListHoldsNoStorageDriver) {
  std::string out;
  ASSERT_EQ(RunProgram({"cat", Root + "/lib/modules/kestrow/keyboard"}, &out), 0) << out;
  // The text is compared whole, so an added name, another order or a missing last newline fails.
  // The order counts for loading: usb-common.ko stands before usbcore.ko, and hid.ko before
  // usbhid.ko, which needs it.
  EXPECT_EQ(out,
            "usb-common.ko\nusbcore.ko\nehci-hcd.ko\nehci-pci.ko\nohci-hcd.ko\nohci-pci.ko\nuhci-hcd.ko\nxhci-hcd.ko\n"
            "xhci-pci.ko\nhid.ko\nusbhid.ko\nhid-generic.ko\n");
}

// The drivers of a Secure Boot start, in their loading order: libata's
// IDE drivers, ata_generic last, which takes only what no other driver
// claimed; never pata_legacy, which probes fixed ISA ports. ahci and the
// disk driver are loaded at start already.
TEST_F(ImageFiles, TheLockedDownListLoadsTheIdeDrivers) {
  std::string out;
  ASSERT_EQ(RunProgram({"cat", Root + "/lib/modules/kestrow/locked-down"}, &out), 0) << out;
  std::vector<std::string> order;
  std::istringstream names(out);
  for (std::string name; names >> name;) order.push_back(name);
  // Gives a name's index in the list, or the list's size if it is absent: in a list of three, the
  // first name gives 0 and an unknown one 3.
  auto at = [&](const std::string& name) { return std::find(order.begin(), order.end(), name) - order.begin(); };
  // Must stay fatal and before the next check, because back() on an empty vector is undefined.
  ASSERT_FALSE(order.empty());
  EXPECT_EQ(order.back(), "ata_generic.ko") << out;
  // A missing libata.ko fails here as well: its index would be the list's size, and no index is
  // greater than that. The next check catches a missing ata_piix.ko in the same way.
  EXPECT_LT(at("libata.ko"), at("ata_piix.ko")) << out;
  EXPECT_LT(at("ata_piix.ko"), at("pata_via.ko")) << out;
  // An index equal to the size means absent. The cast keeps both sides signed, as the difference
  // of two iterators is.
  EXPECT_EQ(at("pata_legacy.ko"), static_cast<long>(order.size())) << out;
}

// Loaded at start: AHCI and USB disks reach the kernel way, the Cypress
// bridges that usb-storage leaves to ums-cypress among them; no IDE driver
// (ata_piix, pata_*, ata_generic), so the IDE channels stay on the ports.
TEST_F(ImageFiles, TheStorageListHoldsAhciAndUsbStorageButNoIdeDriver) {
  std::string out;
  ASSERT_EQ(RunProgram({"cat", Root + "/lib/modules/kestrow/storage"}, &out), 0) << out;
  EXPECT_EQ(out,
            "crct10dif_common.ko\ncrct10dif_generic.ko\ncrc64.ko\ncrc64_rocksoft_generic.ko\nscsi_common.ko\n"
            "scsi_mod.ko\ncrc-t10dif.ko\ncrc64-rocksoft.ko\nt10-pi.ko\nsd_mod.ko\nlibata.ko\nlibahci.ko\nahci.ko\n"
            "usb-common.ko\nusbcore.ko\nusb-storage.ko\nums-cypress.ko\nuas.ko\n");
}

}  // namespace
