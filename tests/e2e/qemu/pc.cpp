#include "pc.h"

#include <fcntl.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <sstream>
#include <thread>

#include "guest.h"

namespace fs = std::filesystem;

namespace {

// UEFI firmware (Debian's ovmf): the code read-only, a copy of the
// variable store per boot. Secure Boot is off in this build.
const char* const OvmfCode = "/usr/share/OVMF/OVMF_CODE_4M.fd";
const char* const OvmfVars = "/usr/share/OVMF/OVMF_VARS_4M.fd";
// GRUB on OVMF runs out of memory loading the kernel with 256 MB.
constexpr int BiosMemoryMb = 256;
constexpr int UefiMemoryMb = 512;

// The framebuffer console's font cell.
constexpr int CellWidth = 8;
constexpr int CellHeight = 16;
// How long a key stays down.
constexpr int KeyHoldMs = 30;

double Now() {
  using namespace std::chrono;
  return duration<double>(steady_clock::now().time_since_epoch()).count();
}

void Sleep(double seconds) { std::this_thread::sleep_for(std::chrono::duration<double>(seconds)); }

std::string ReadFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// The sixteen colours of the Linux console's default palette, by PC colour
// number, as the framebuffer shows them.
constexpr uint32_t ConsolePalette[16] = {0x000000,
                                         0x0000AA,
                                         0x00AA00,
                                         0x00AAAA,
                                         0xAA0000,
                                         0xAA00AA,
                                         0xAA5500,
                                         0xAAAAAA,
                                         0x555555,
                                         0x5555FF,
                                         0x55FF55,
                                         0x55FFFF,
                                         0xFF5555,
                                         0xFF55FF,
                                         0xFFFF55,
                                         0xFFFFFF};

int PaletteIndex(uint32_t rgb) {
  for (int i = 0; i < 16; ++i)
    if (ConsolePalette[i] == rgb) return i;
  return -1;
}

// QEMU's key names for the characters a test types: the key, and whether
// Shift is held for it (a US keyboard layout, as the Linux console's).
bool KeyFor(char c, std::string& key, bool& shift) {
  static const std::map<char, std::pair<const char*, bool>> keys = {
      {' ', {"spc", false}},
      {'\r', {"ret", false}},
      {'-', {"minus", false}},
      {'=', {"equal", false}},
      {'[', {"bracket_left", false}},
      {']', {"bracket_right", false}},
      {';', {"semicolon", false}},
      {'\'', {"apostrophe", false}},
      {'`', {"grave_accent", false}},
      {'\\', {"backslash", false}},
      {',', {"comma", false}},
      {'.', {"dot", false}},
      {'/', {"slash", false}},
      {'!', {"1", true}},
      {'@', {"2", true}},
      {'#', {"3", true}},
      {'$', {"4", true}},
      {'%', {"5", true}},
      {'^', {"6", true}},
      {'&', {"7", true}},
      {'*', {"8", true}},
      {'(', {"9", true}},
      {')', {"0", true}},
      {'_', {"minus", true}},
      {'+', {"equal", true}},
      {'{', {"bracket_left", true}},
      {'}', {"bracket_right", true}},
      {':', {"semicolon", true}},
      {'"', {"apostrophe", true}},
      {'~', {"grave_accent", true}},
      {'|', {"backslash", true}},
      {'<', {"comma", true}},
      {'>', {"dot", true}},
      {'?', {"slash", true}},
  };
  if ((c >= 'a' && c <= 'z') || (c >= '0' && c <= '9')) {
    key = std::string(1, c);
    shift = false;
    return true;
  }
  if (c >= 'A' && c <= 'Z') {
    key = std::string(1, static_cast<char>(c - 'A' + 'a'));
    shift = true;
    return true;
  }
  auto it = keys.find(c);
  if (it == keys.end()) return false;
  key = it->second.first;
  shift = it->second.second;
  return true;
}

}  // namespace

std::string Pc::Folder(const std::string& name, std::string& error) {
  const char* cache = std::getenv("KESTROW_E2E_CACHE");
  if (!cache || !*cache) {
    error = "KESTROW_E2E_CACHE must be set (ctest sets it)";
    return "";
  }
  std::string folder = std::string(cache) + "/" + name;
  std::error_code ec;
  fs::remove_all(folder, ec);
  fs::create_directories(folder, ec);
  if (ec) error = "cannot make " + folder + ": " + ec.message();
  return ec ? "" : folder;
}

bool Pc::Start(const std::string& folder, const PcSetup& setup, std::string& error) {
  const char* imageEnv = std::getenv("KESTROW_IMAGE");
  std::string image = imageEnv ? imageEnv : "";
  if (image.empty() || !fs::exists(image)) {
    error = "no boot image at KESTROW_IMAGE (" + image + "): make image builds it";
    return false;
  }
  folder_ = folder;
  bool uefi = setup.firmware == Firmware::Uefi;
  bool usbKeyboard = setup.keyboard == Keyboard::UsbOnly;
  std::vector<std::string> qemu = {"qemu-system-x86_64",
                                   "-accel",
                                   "tcg",
                                   "-machine",
                                   usbKeyboard ? "pc,i8042=off" : "pc",
                                   "-m",
                                   std::to_string(uefi ? UefiMemoryMb : BiosMemoryMb),
                                   "-display",
                                   "none",
                                   "-vga",
                                   "std",
                                   "-nic",
                                   "none",
                                   "-no-reboot",
                                   "-qmp",
                                   "unix:" + folder + "/qmp.sock,server=on,wait=off",
                                   "-serial",
                                   "file:" + folder + "/serial.log"};
  if (uefi) {
    std::error_code ec;
    fs::copy_file(OvmfVars, folder + "/OVMF_VARS.fd", fs::copy_options::overwrite_existing, ec);
    if (ec) {
      error = std::string("cannot copy the UEFI variable store ") + OvmfVars + ": " + ec.message() + " (install ovmf)";
      return false;
    }
    qemu.insert(qemu.end(),
                {"-drive",
                 std::string("if=pflash,format=raw,readonly=on,file=") + OvmfCode,
                 "-drive",
                 "if=pflash,format=raw,file=" + folder + "/OVMF_VARS.fd"});
  }
  bool stick = setup.bootFrom == BootFrom::UsbStick;
  AddGuestDrives(qemu, folder, {GuestDisks, {}}, stick ? "" : image);
  if (stick || usbKeyboard || !setup.captureStick.empty()) qemu.insert(qemu.end(), {"-device", "qemu-xhci,id=xhci"});
  // The image written to a stick; what the PC writes to it is kept apart.
  if (stick)
    qemu.insert(qemu.end(),
                {"-drive",
                 "if=none,id=bootstick,format=raw,snapshot=on,file=" + image,
                 "-device",
                 "usb-storage,bus=xhci.0,drive=bootstick,bootindex=0"});
  if (!setup.captureStick.empty())
    qemu.insert(qemu.end(),
                {"-drive",
                 "if=none,id=capturestick,format=raw,file=" + setup.captureStick,
                 "-device",
                 "usb-storage,bus=xhci.0,drive=capturestick"});
  if (usbKeyboard) qemu.insert(qemu.end(), {"-device", "usb-kbd,bus=xhci.0"});

  std::string log = folder + "/qemu.log";
  started_ = Now();
  qemu_ = fork();
  if (qemu_ < 0) {
    error = "cannot start QEMU: fork failed";
    return false;
  }
  if (qemu_ == 0) {
    // QEMU ends with the test, however the test ends.
    prctl(PR_SET_PDEATHSIG, SIGKILL);
    int fd = open(log.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    if (fd >= 0) {
      dup2(fd, 1);
      dup2(fd, 2);
    }
    std::vector<char*> args;
    for (std::string& a : qemu) args.push_back(a.data());
    args.push_back(nullptr);
    execvp(args[0], args.data());
    _exit(127);
  }
  if (!monitor_.Connect(folder + "/qmp.sock", 30, error)) {
    error += "; QEMU says: " + ReadFile(log);
    Stop();
    return false;
  }
  return true;
}

void Pc::Stop() {
  monitor_.Close();
  if (qemu_ > 0) {
    kill(qemu_, SIGKILL);
    waitpid(qemu_, nullptr, 0);
  }
  qemu_ = -1;
}

bool Pc::Running() {
  if (qemu_ <= 0) return false;
  if (waitpid(qemu_, nullptr, WNOHANG) == qemu_) qemu_ = -1;
  return qemu_ > 0;
}

double Pc::Seconds() const { return Now() - started_; }

Screen Pc::TextScreen() {
  Screen screen;
  // Lines of "00000000000b8000: 0x0b4b 0x0b65 ...": per cell the character
  // in the low byte, the attribute in the high byte.
  std::istringstream dump(monitor_.Human("xp /2000xh 0xb8000"));
  int cell = 0;
  for (std::string line; std::getline(dump, line) && cell < Screen::Rows * Screen::Columns;) {
    size_t colon = line.find(':');
    if (colon == std::string::npos) continue;
    std::istringstream words(line.substr(colon + 1));
    for (std::string word; words >> word && cell < Screen::Rows * Screen::Columns; ++cell) {
      unsigned value = static_cast<unsigned>(std::stoul(word, nullptr, 16));
      uint8_t ch = static_cast<uint8_t>(value & 0xFF);
      screen.Cells[cell / Screen::Columns][cell % Screen::Columns] = {ch == 0 ? U' ' : Cp437(ch),
                                                                      static_cast<uint8_t>(value >> 8)};
    }
  }
  return screen;
}

bool Pc::WaitForText(const std::function<bool(const Screen&)>& shown, double seconds, Screen* last) {
  double end = Now() + seconds;
  for (;;) {
    Screen s = TextScreen();
    if (last) *last = s;
    if (shown(s)) return true;
    if (Now() > end || !Running()) return false;
    Sleep(0.1);
  }
}

bool Pc::WaitForText(const std::string& needle, double seconds, Screen* last) {
  return WaitForText([&](const Screen& s) { return s.Find(needle) >= 0; }, seconds, last);
}

Screen Pc::FramebufferCells() {
  Screen cells;
  std::string file = folder_ + "/screen.ppm";
  nlohmann::json ignored;
  std::string error;
  if (!monitor_.Command("screendump", {{"filename", file}}, ignored, error)) return cells;
  // A binary PPM: "P6", width, height, 255, one whitespace, then RGB bytes.
  std::string ppm = ReadFile(file);
  std::istringstream header(ppm);
  std::string magic;
  int width = 0, height = 0, maxValue = 0;
  header >> magic >> width >> height >> maxValue;
  size_t start = static_cast<size_t>(header.tellg()) + 1;
  if (magic != "P6" || maxValue != 255 || ppm.size() < start + 3ul * width * height) return cells;
  auto pixel = [&](int x, int y) {
    const unsigned char* p = reinterpret_cast<const unsigned char*>(ppm.data()) + start + 3ul * (y * width + x);
    return PaletteIndex(static_cast<uint32_t>(p[0] << 16 | p[1] << 8 | p[2]));
  };
  for (int row = 0; row < Screen::Rows && (row + 1) * CellHeight <= height; ++row)
    for (int column = 0; column < Screen::Columns && (column + 1) * CellWidth <= width; ++column) {
      int count[16] = {};
      for (int y = 0; y < CellHeight; ++y)
        for (int x = 0; x < CellWidth; ++x) {
          int colour = pixel(column * CellWidth + x, row * CellHeight + y);
          if (colour >= 0) ++count[colour];
        }
      int background = 0, foreground = -1;
      for (int c = 0; c < 16; ++c)
        if (count[c] > count[background]) background = c;
      for (int c = 0; c < 16; ++c)
        if (c != background && count[c] > 0 && (foreground < 0 || count[c] > count[foreground])) foreground = c;
      cells.Cells[row][column] = foreground < 0 ? ScreenCell{U' ', static_cast<uint8_t>(background << 4 | 0x07)}
                                                : ScreenCell{U'*', static_cast<uint8_t>(background << 4 | foreground)};
    }
  return cells;
}

bool Pc::WaitForCells(int row, const std::string& markup, double seconds, Screen* last) {
  double end = Now() + seconds;
  for (;;) {
    Screen s = FramebufferCells();
    if (last) *last = s;
    if (CellColoursMatch(s, row, markup)) return true;
    if (Now() > end || !Running()) return false;
    Sleep(0.25);
  }
}

void Pc::SendKeys(const std::vector<std::string>& qcodes) {
  nlohmann::json keys = nlohmann::json::array();
  for (const std::string& k : qcodes) keys.push_back({{"type", "qcode"}, {"data", k}});
  nlohmann::json ignored;
  std::string error;
  monitor_.Command("send-key", {{"keys", keys}, {"hold-time", KeyHoldMs}}, ignored, error);
}

void Pc::Type(const std::string& text) {
  for (char c : text) {
    std::string key;
    bool shift = false;
    if (!KeyFor(c, key, shift)) continue;
    if (shift)
      SendKeys({"shift", key});
    else
      SendKeys({key});
  }
}

void Pc::Key(const std::string& keys) {
  std::vector<std::string> qcodes;
  std::istringstream in(keys);
  for (std::string k; std::getline(in, k, '-');) qcodes.push_back(k);
  SendKeys(qcodes);
}

std::string Pc::Serial() const { return ReadFile(folder_ + "/serial.log"); }

bool Pc::WaitForSerial(const std::string& needle, double seconds) {
  double end = Now() + seconds;
  for (;;) {
    if (Serial().find(needle) != std::string::npos) return true;
    if (Now() > end || !Running()) return Serial().find(needle) != std::string::npos;
    Sleep(0.1);
  }
}

bool Pc::WaitForPowerOff(double seconds) {
  double end = Now() + seconds;
  while (Running()) {
    if (Now() > end) return false;
    Sleep(0.1);
  }
  return true;
}

bool CellColoursMatch(const Screen& cells, int row, const std::string& markup) {
  std::vector<ScreenCell> want = MarkupCells(markup);
  if (want.size() > static_cast<size_t>(Screen::Columns)) return false;
  for (size_t c = 0; c < want.size(); ++c) {
    const ScreenCell& got = cells.Cells[row][c];
    if (want[c].Ch == U' ') {
      if (got.Ch != U' ' || (got.Attr & 0x70) != (want[c].Attr & 0x70)) return false;
    } else if (got.Ch == U' ' || got.Attr != want[c].Attr) {
      return false;
    }
  }
  return true;
}
