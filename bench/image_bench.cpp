// The boot image in QEMU (TCG): seconds from QEMU's start to kestrow's drive
// prompt, per way of booting, and the image's size. The guest's disks leave
// the two positions of the legacy secondary channel silent, whose time-outs
// set a floor of 2 x 33 ticks = 3.63 s. Run on demand by bench/image.sh;
// not part of the test suite's pass or fail.
#include <sys/stat.h>

#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "../tests/e2e/qemu/drive_list.h"
#include "../tests/e2e/qemu/pc.h"

namespace {

constexpr int Runs = 2;
constexpr double BootSeconds = 180;

struct BootKind {
  const char* name;
  PcSetup setup;
};

struct Timing {
  double banner = -1;  // Kestrow's first line: the boot's own share
  double prompt = -1;  // the drive prompt: the probe's share after it
};

bool TimeBoot(const BootKind& kind, Timing& timing, std::string& error) {
  std::string folder = Pc::Folder("image-bench", error);
  if (folder.empty()) return false;
  Pc pc;
  if (!pc.Start(folder, kind.setup, error)) return false;
  bool uefi = kind.setup.firmware == Firmware::Uefi;
  bool shown = uefi ? pc.WaitForCells(0, Banner, BootSeconds) : pc.WaitForText("Kestrow v1.0", BootSeconds);
  timing.banner = pc.Seconds();
  shown = shown && (uefi ? pc.WaitForCells(7, Prompt, BootSeconds)
                         : pc.WaitForText("Select drive (any other=exit):", BootSeconds));
  timing.prompt = pc.Seconds();
  if (!shown) error = std::string(kind.name) + ": no drive prompt within " + std::to_string(BootSeconds) + " s";
  return shown;
}

std::string Seconds(double s) {
  char text[16];
  std::snprintf(text, sizeof text, "%.1f", s);
  return text;
}

}  // namespace

int main() {
  const char* image = std::getenv("KESTROW_IMAGE");
  struct stat st {};
  if (!image || stat(image, &st) != 0) {
    std::fprintf(stderr, "bench/image: no boot image at KESTROW_IMAGE (make image builds it)\n");
    return 1;
  }
  const BootKind kinds[] = {
      {"BIOS, CD", {Firmware::Bios, BootFrom::Cd, Keyboard::Ps2, ""}},
      {"BIOS, USB stick", {Firmware::Bios, BootFrom::UsbStick, Keyboard::Ps2, ""}},
      {"UEFI, USB stick", {Firmware::Uefi, BootFrom::UsbStick, Keyboard::Ps2, ""}},
  };
  std::printf("Boot image %s: %.1f MB (%lld bytes; goal at most 40 MB)\n",
              image,
              st.st_size / 1e6,
              static_cast<long long>(st.st_size));
  std::printf(
      "Seconds from QEMU's start to the drive prompt, %d boots each (goal at most 15 s; the\n"
      "two silent positions of the secondary channel take 3.63 s of it)\n",
      Runs);
  std::printf("  %-16s %-22s %s\n", "boot", "to the drive prompt", "to the banner");
  for (const BootKind& kind : kinds) {
    std::vector<Timing> runs(Runs);
    for (Timing& t : runs) {
      std::string error;
      if (!TimeBoot(kind, t, error)) {
        std::fprintf(stderr, "bench/image: %s\n", error.c_str());
        return 1;
      }
    }
    std::string prompts, banners;
    for (const Timing& t : runs) {
      prompts += (prompts.empty() ? "" : ", ") + Seconds(t.prompt);
      banners += (banners.empty() ? "" : ", ") + Seconds(t.banner);
    }
    std::printf("  %-16s %-22s %s\n", kind.name, (prompts + " s").c_str(), (banners + " s").c_str());
  }
  return 0;
}
