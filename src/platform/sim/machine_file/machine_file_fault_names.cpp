/*
 * Translates the words of a machine file's faults into the simulator's enum values and lists the
 * accepted words for error messages. Three constant tables hold the pairs, one each for ATA
 * commands, drive faults and pass-through faults. Lookup and listing walk the same table, so a row
 * added there is both accepted and listed in messages. Matching is exact, including case, and an
 * unknown name returns false with the caller's output left as it was.
 */
#include "platform/sim/machine_file/machine_file_fault_names.h"

namespace {

// The names of the commands a fault can strike and of the faults, as a
// machine file writes them.
struct CommandName {
  const char* Name;
  SimAtaCommand Command;
};
constexpr CommandName CommandNames[] = {
    {"identify", SimAtaCommand::Identify},
    {"smart-enable", SimAtaCommand::SmartEnable},
    {"smart-disable", SimAtaCommand::SmartDisable},
    {"smart-read-thresholds", SimAtaCommand::SmartReadThresholds},
    {"smart-read-data", SimAtaCommand::SmartReadData},
    {"auto-offline", SimAtaCommand::AutoOffline},
};
struct FaultName {
  const char* Name;
  SimFaultResult Result;
};
constexpr FaultName FaultNames[] = {
    {"abort", SimFaultResult::Abort},
    {"busy", SimFaultResult::Busy},
    {"timeout", SimFaultResult::Timeout},
    {"error", SimFaultResult::Error},
    {"ignore", SimFaultResult::Ignore},
    {"vanish", SimFaultResult::Vanish},
};

// Kept apart from FaultName because the vocabularies overlap: "timeout" is in both tables but
// yields a different enum type in each.
struct PassThroughFaultName {
  const char* Name;
  SimPassThroughFaultResult Result;
};
constexpr PassThroughFaultName PassThroughFaultNames[] = {
    {"sense-error", SimPassThroughFaultResult::SenseError},
    {"eperm", SimPassThroughFaultResult::PermissionDenied},
    {"timeout", SimPassThroughFaultResult::Timeout},
    {"aborted", SimPassThroughFaultResult::Aborted},
    {"short-transfer", SimPassThroughFaultResult::ShortTransfer},
    {"no-data", SimPassThroughFaultResult::NoData},
};

// The entry of table named name, or nullptr.
template <typename Table>
auto Named(const Table& table, const std::string& name) -> decltype(&table[0]) {
  for (const auto& entry : table)
    if (name == entry.Name) return &entry;
  return nullptr;
}

// "\"first\", \"second\", ...".
template <typename Table>
std::string QuotedNames(const Table& table) {
  std::string text;
  for (const auto& entry : table) {
    // Text is empty just before the first entry, since each entry adds at least its two quotes.
    if (!text.empty()) text += ", ";
    text += std::string("\"") + entry.Name + "\"";
  }
  return text;
}

}  // namespace

bool SimCommandFromName(const std::string& name, SimAtaCommand& kind) {
  for (const CommandName& n : CommandNames) {
    if (name == n.Name) {
      kind = n.Command;
      return true;
    }
  }
  return false;
}

bool SimFaultFromName(const std::string& name, SimFaultResult& result) {
  for (const FaultName& n : FaultNames) {
    if (name == n.Name) {
      result = n.Result;
      return true;
    }
  }
  return false;
}

std::string SimCommandNames() { return QuotedNames(CommandNames); }
std::string SimFaultNames() { return QuotedNames(FaultNames); }

bool SimPassThroughFaultFromName(const std::string& name, SimPassThroughFaultResult& result) {
  const PassThroughFaultName* n = Named(PassThroughFaultNames, name);
  // On an unknown name n is null, so result must not be assigned.
  if (n) result = n->Result;
  return n != nullptr;
}

std::string SimPassThroughFaultNames() { return QuotedNames(PassThroughFaultNames); }
