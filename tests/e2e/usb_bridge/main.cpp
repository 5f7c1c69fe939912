// kestrow-usb-bridge: a USB-to-ATA bridge emulated in the test guest, for
// the host side's usb-storage, sd and smartctl (and kestrow) to reach a
// libata disk of the same guest through a bridge's own pass-through.
//
//   kestrow-usb-bridge BRIDGE --disk /dev/sdX [--mode normal|refuse|silent|late]
//                      [--late-seconds N] [--offline-switch on|off] [--log FILE]
//
// BRIDGE is one of the models in bridge_models.cpp (sat16, sat12, jmicron,
// jmicron-port1, jmicron-p, sunplus, cypress, prolific). Needs dummy_hcd,
// libcomposite and usb_f_fs loaded; runs until SIGTERM or SIGINT, which
// unplug the bridge and remove the gadget. SIGUSR1 puts the drive back in standby (mode late:
// the next pass-through answers late again). --offline-switch gives the
// drive, as the bridge passes it on, the automatic off-line switch QEMU's
// lacks, on or off at start (offline_switch.h).
#include <pthread.h>
#include <signal.h>

#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <thread>

#include "bridge.h"
#include "bulk_only.h"
#include "gadget.h"
#include "log.h"
#include "offline_switch.h"

namespace {

struct Options {
  const BridgeModel* Model = nullptr;
  BridgeMode Mode = BridgeMode::Normal;
  double LateSeconds = 10;
  int OfflineSwitch = -1;  // the simulated switch's state at start; -1: none
  std::string Disk, LogPath;
};

int Usage(const char* why) {
  std::fprintf(stderr, "kestrow-usb-bridge: %s\n", why);
  std::fprintf(stderr,
               "usage: kestrow-usb-bridge BRIDGE --disk /dev/sdX [--mode normal|refuse|silent|late]\n"
               "                          [--late-seconds N] [--offline-switch on|off] [--log FILE]\nbridges:");
  for (const BridgeModel& m : BridgeModels())
    std::fprintf(stderr,
                 "\n  %-10s %04x:%04x rev %04x, smartctl -d %s (%s)",
                 m.Name,
                 m.Vendor,
                 m.Product,
                 m.Revision,
                 m.SmartctlType,
                 m.DatabaseEntry);
  std::fprintf(stderr, "\n");
  return 2;
}

bool ParseMode(const std::string& text, BridgeMode& mode) {
  const struct {
    const char* Name;
    BridgeMode Mode;
  } modes[] = {{"normal", BridgeMode::Normal},
               {"refuse", BridgeMode::Refuse},
               {"silent", BridgeMode::Silent},
               {"late", BridgeMode::Late}};
  for (const auto& m : modes)
    if (text == m.Name) return mode = m.Mode, true;
  return false;
}

bool Parse(int argc, char** argv, Options& o, std::string& error) {
  for (int i = 1; i < argc; ++i) {
    const std::string a = argv[i];
    const bool hasValue = i + 1 < argc;
    if (a == "--disk" && hasValue) {
      o.Disk = argv[++i];
    } else if (a == "--mode" && hasValue) {
      if (!ParseMode(argv[++i], o.Mode)) return error = "unknown mode " + std::string(argv[i]), false;
    } else if (a == "--late-seconds" && hasValue) {
      char* end = nullptr;
      o.LateSeconds = std::strtod(argv[++i], &end);
      if (*end || o.LateSeconds < 0) return error = "--late-seconds takes seconds", false;
    } else if (a == "--offline-switch" && hasValue) {
      const std::string state = argv[++i];
      if (state != "on" && state != "off") return error = "--offline-switch takes on or off", false;
      o.OfflineSwitch = state == "on";
    } else if (a == "--log" && hasValue) {
      o.LogPath = argv[++i];
    } else if (!o.Model && a[0] != '-') {
      o.Model = FindBridgeModel(a);
      if (!o.Model) return error = "unknown bridge " + a, false;
    } else {
      return error = "unexpected argument " + a, false;
    }
  }
  if (!o.Model) return error = "no bridge named", false;
  if (o.Disk.empty()) return error = "no --disk named", false;
  return true;
}

}  // namespace

int main(int argc, char** argv) {
  Options options;
  std::string error;
  if (!Parse(argc, argv, options, error)) return Usage(error.c_str());

  // Signals are taken by this thread alone, with sigwait.
  sigset_t signals;
  sigemptyset(&signals);
  for (int s : {SIGTERM, SIGINT, SIGUSR1}) sigaddset(&signals, s);
  pthread_sigmask(SIG_BLOCK, &signals, nullptr);

  Log log;
  log.Open(options.LogPath);
  AtaDrive drive;
  if (!drive.Open(options.Disk, error)) {
    std::fprintf(stderr, "kestrow-usb-bridge: %s\n", error.c_str());
    return 1;
  }
  OfflineSwitchDrive switched(drive, options.OfflineSwitch == 1);
  AtaTarget& target = options.OfflineSwitch >= 0 ? static_cast<AtaTarget&>(switched) : drive;
  Bridge bridge(*options.Model, options.Mode, options.LateSeconds, drive, target, log);
  Gadget gadget(log);
  const BridgeModel& m = *options.Model;
  if (!gadget.Start({m.Vendor, m.Product, m.Revision, m.UsbManufacturer, m.UsbProduct, "KESTROW-BRIDGE-0001"}, error)) {
    gadget.Stop();
    std::fprintf(stderr, "kestrow-usb-bridge: %s\n", error.c_str());
    return 1;
  }
  std::atomic<bool> stopping{false};
  BulkOnlyTransport transport(gadget, bridge, log);
  std::thread serving([&] { transport.Serve(stopping); });
  serving.detach();
  for (;;) {
    int s = 0;
    sigwait(&signals, &s);
    if (s == SIGUSR1) {
      log.Line("drive back in standby");
      bridge.StandBy();
      continue;
    }
    break;
  }
  stopping = true;
  log.Line("unplugged");
  gadget.Stop();
  // The serving thread may still sit in a transfer that the unplug ends:
  // leave without running destructors under it.
  std::_Exit(0);
}
