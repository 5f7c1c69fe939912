#include "support/port_rules.h"

namespace {

// A command block's eight ports, and where one may lie: above the PC's own
// ports (DMA, interrupt controllers, timer, keyboard below 100h) and whole
// below 10000h.
constexpr unsigned BlockPorts = 8;
constexpr unsigned LowestBlock = 0x100;
constexpr unsigned HighestBlock = 0xFFF8;

// Channels at fixed places: primary, secondary, the ISA one at 100h.
constexpr uint16_t FixedBlocks[] = {0x1F0, 0x170, 0x100};

// Type-0 configuration header, as the PCI standard lays it out.
constexpr int SubClassAt = 0x0A;
constexpr int BaseClassAt = 0x0B;
constexpr int FirstBarAt = 0x10;

bool InBlock(uint16_t base, uint16_t port) { return port >= base && port - base < static_cast<int>(BlockPorts); }

uint32_t Dword(const SimPciFunction& f, int at) {
  return uint32_t{f.Config[at]} | uint32_t{f.Config[at + 1]} << 8 | uint32_t{f.Config[at + 2]} << 16 |
         uint32_t{f.Config[at + 3]} << 24;
}

bool TakesChannels(const SimPciFunction& f) {
  const uint8_t base = f.Config[BaseClassAt];
  const uint8_t sub = f.Config[SubClassAt];
  return base == 0x01 && (sub == 0x04 || sub == 0x05 || sub == 0x80);
}

uint32_t BarOf(const SimPciFunction& f, int n) { return Dword(f, FirstBarAt + 4 * n); }

// A memory BAR (bit 0 clear) of type 10b in bits 2:1 is 64 bits wide: the
// BAR after it is its upper half.
bool Is64BitMemoryBar(uint32_t bar) { return (bar & 0x7) == 0x4; }

// Whether BAR n of f is the upper half of a 64-bit memory BAR, counting
// pairs from BAR0.
bool IsUpperHalf(const SimPciFunction& f, int n) {
  bool upper = false;
  for (int i = 0; i < n; ++i) upper = !upper && Is64BitMemoryBar(BarOf(f, i));
  return upper;
}

// The command block that BAR n of f names, if it is an I/O BAR: its address
// is the low 16 bits with bit 0, the I/O flag, cleared.
std::optional<uint16_t> CommandBlockOfBar(const SimPciFunction& f, int n) {
  const uint32_t bar = BarOf(f, n);
  if ((bar & 1) == 0 || IsUpperHalf(f, n)) return std::nullopt;
  const uint16_t base = static_cast<uint16_t>(bar & 0xFFFE);
  if (base < LowestBlock || base > HighestBlock) return std::nullopt;
  return base;
}

// Whether the channel whose command block BAR n of f names has the PCI IDE
// native-mode layout: the command BAR decodes 8 ports, and the control BAR
// after it, when it is an I/O BAR, 4. Sizes the machine does not tell fit
// no channel.
bool ChannelSizesFit(const SimPciFunction& f, int n) {
  if (!f.BarSizes) return false;
  const bool hasControl = (BarOf(f, n + 1) & 1) != 0 && !IsUpperHalf(f, n + 1);
  return (*f.BarSizes)[n] == 8 && (!hasControl || (*f.BarSizes)[n + 1] == 4);
}

}  // namespace

std::optional<uint16_t> ProbedBlockHolding(uint16_t port) {
  for (uint16_t base : FixedBlocks) {
    if (InBlock(base, port)) return base;
  }
  for (const auto& [at, f] : Machine.Pci.Functions) {
    if (!TakesChannels(f)) continue;
    for (int commandBar : {0, 2}) {
      const std::optional<uint16_t> base = CommandBlockOfBar(f, commandBar);
      if (base && ChannelSizesFit(f, commandBar) && InBlock(*base, port)) return base;
    }
  }
  return std::nullopt;
}

const char* PortRuleBroken(const PortAccess& a) {
  if (SimPortPlaceOf(a.Port).Kind == SimPortKind::ControlBlock) return "the control block is never accessed";
  const std::optional<uint16_t> block = ProbedBlockHolding(a.Port);
  if (!block) return "no command block the program may probe holds this port";
  // Task-file registers by offset: 0 Data, 2 to 6 written only, 3 Sector
  // Number never touched, 7 Status / Command.
  const int offset = a.Port - *block;
  const bool read = a.Direction == PortDirection::Read;
  if (offset == 3) return "register 3 (Sector Number) is never accessed";
  if (a.Width == 16 && offset != 0) return "only the Data register is accessed 16 bits wide";
  if (offset == 0 && !read) return "the Data register is never written";
  if (offset == 0 && a.Width == 8) return "the Data register is read 16 bits wide";
  if (read && offset >= 2 && offset <= 6) return "this register is only written";
  return nullptr;
}

std::vector<PortViolation> PortViolations(const std::vector<PortAccess>& accesses) {
  std::vector<PortViolation> violations;
  for (const PortAccess& a : accesses) {
    if (const char* reason = PortRuleBroken(a)) violations.push_back({a, reason});
  }
  return violations;
}

std::string DescribeViolations(const std::vector<PortViolation>& violations) {
  std::string text;
  for (const PortViolation& v : violations) text += DescribePortAccess(v.Access) + ": " + v.Reason + "\n";
  return text;
}
