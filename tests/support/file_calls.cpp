/*
 * Turns the recorded file calls into text, one line each in the order made, which tests compare
 * literally.
 */
#include "support/file_calls.h"

#include <sstream>

std::string SimFileCallsText(const SimFiles& files) {
  // Indexed by the SimFileOp value, so it must keep that enum's order.
  static const char* const names[] = {"Open", "Size", "Seek", "Read", "Close"};
  std::ostringstream out;
  for (const SimFileCall& call : files.Calls) {
    out << names[static_cast<int>(call.Op)] << ' ' << call.Name;
    if (call.Op == SimFileOp::Seek || call.Op == SimFileOp::Read || call.Op == SimFileOp::Size)
      out << ' ' << call.Value;
    if (call.Op == SimFileOp::Read) out << " got " << call.Got;
    out << " -> " << call.Result << '\n';
  }
  return out.str();
}
