// The machine-file loader over any text, and the whole dialogue on every
// machine it builds. Properties: no crash, hang or sanitizer report; a
// refused file is told in one line of printable UTF-8 (no control byte,
// DEL or C1 control that a terminal would act on) and builds nothing; a
// machine that loads runs the program to its end with no access to a port
// it must not touch.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

#include <nlohmann/json.hpp>

#include "dialogue/dialogue.h"
#include "platform/sim/machine_file/machine_file.h"
#include "platform/sim/model/sim_machine.h"
#include "support/port_rules.h"

namespace {

void Check(bool holds) {
  if (!holds) std::abort();
}

// Printable UTF-8: nlohmann's dump() refuses invalid UTF-8; control bytes,
// DEL and the two-byte forms of U+0080-U+009F (C2 80 to C2 9F) looked for
// byte by byte.
bool PrintableUtf8(const std::string& text) {
  try {
    (void)nlohmann::json(text).dump();
  } catch (const nlohmann::json::exception&) {
    return false;
  }
  for (size_t i = 0; i < text.size(); ++i) {
    const uint8_t b = static_cast<uint8_t>(text[i]);
    if (b < 0x20 || b == 0x7F) return false;
    if (b == 0xC2 && i + 1 < text.size() && static_cast<uint8_t>(text[i + 1]) <= 0x9F) return false;
  }
  return true;
}

}  // namespace

// Input: the number of keys typed (byte 0, at most the bytes that follow),
// the keys, then the machine file's text.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 1) return 0;
  const size_t keys = data[0] < size - 1 ? data[0] : size - 1;
  const std::string text(reinterpret_cast<const char*>(data + 1 + keys), size - 1 - keys);

  SimReset();
  Machine.Ports.Record = false;  // a silent drive is polled for many ticks
  size_t broken = 0;
  Machine.Ports.Sink = [&broken](const PortAccess& a) { broken += PortRuleBroken(a) != nullptr; };
  std::string error;
  if (!LoadMachineText(text, error)) {
    Check(!error.empty() && PrintableUtf8(error));
    Check(Machine.Ata.Channels.empty() && Machine.Multiplex.Answers.empty() && !Machine.Pci.Bios.Present);
    return 0;
  }
  Check(error.empty());
  for (size_t i = 0; i < keys; ++i) Machine.Console.Keys.push_back(data[1 + i]);
  try {
    KestrowRun();
  } catch (const SimProgramExit&) {}
  Check(broken == 0);
  return 0;
}
