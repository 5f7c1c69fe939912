/*
 * Copies the built netboot folder and rewrites one line of a boot script in the copy, leaving the
 * built folder as it was. The copy has to exist before the edit, which reads the whole script,
 * finds the line and writes the file back. A missing folder, a failed copy or an absent line ends
 * the work with a message.
 */
#include "netboot_folder.h"

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>

namespace fs = std::filesystem;

bool CopyNetbootFolder(const std::string& to, const std::string& script, const std::string& line, std::string& error) {
  const char* netboot = std::getenv("KESTROW_NETBOOT");
  if (!netboot || !fs::exists(std::string(netboot) + "/" + script)) {
    error = std::string("no ") + script + " in the netboot folder at KESTROW_NETBOOT (" + (netboot ? netboot : "") +
            "): make netboot builds it";
    return false;
  }
  std::error_code ec;
  fs::copy(netboot, to, fs::copy_options::recursive, ec);
  if (ec) {
    error = "cannot copy " + std::string(netboot) + ": " + ec.message();
    return false;
  }
  return ReplaceScriptLine(to, script, "set kestrow", line, error);
}

bool ReplaceScriptLine(const std::string& folder, const std::string& script, const std::string& start,
                       const std::string& line, std::string& error) {
  std::string path = folder + "/" + script;
  std::ifstream in(path, std::ios::binary);
  std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  // "set kestrow" stands for "set kestrow ..." (iPXE) and "set kestrow=..." (GRUB).
  size_t at = 0;
  for (;;) {
    // The newline in the search pins the match to a line's start, so "#set kestrow" is passed
    // over.
    at = text.find("\n" + start, at);
    if (at == std::string::npos) {
      error = script + " has no line \"" + start + " ...\":\n" + text;
      return false;
    }
    char next = at + 1 + start.size() < text.size() ? text[at + 1 + start.size()] : '\n';
    if (next == ' ' || next == '=') break;
    ++at;
  }
  size_t end = text.find('\n', at + 1);
  // at is the newline before the line, so both surrounding line breaks stay.
  text.replace(at + 1, (end == std::string::npos ? text.size() : end) - at - 1, line);
  std::ofstream(path, std::ios::binary | std::ios::trunc) << text;
  return true;
}
