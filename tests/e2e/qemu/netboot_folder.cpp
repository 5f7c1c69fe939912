/*
 * Copies a built network boot tree for one test and rewrites a single line of a boot script in the
 * copy, leaving the source tree as it was. The source check, the copy and the edit run in that
 * order, and a failure in them returns false with the reason in error.
 */
#include "netboot_folder.h"

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <regex>

namespace fs = std::filesystem;

bool CopyNetbootFolder(const std::string& to, const std::string& script, const std::string& line, std::string& error) {
  const char* netboot = std::getenv("KESTROW_NETBOOT");
  if (!netboot || !fs::exists(std::string(netboot) + "/" + script)) {
    error = std::string("no ") + script + " in the netboot folder at KESTROW_NETBOOT (" + (netboot ? netboot : "") +
            "): make netboot builds it";
    return false;
  }
  std::error_code ec;
  // Without an overwrite option, a file that already exists in to makes the copy fail.
  fs::copy(netboot, to, fs::copy_options::recursive, ec);
  if (ec) {
    error = "cannot copy " + std::string(netboot) + ": " + ec.message();
    return false;
  }
  std::string path = to + "/" + script;
  std::ifstream in(path, std::ios::binary);
  std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  std::smatch words;
  // The match takes the newlines on both sides, so the write below puts them back. A setting on
  // the script's very first line has no newline before it and does not match.
  if (!std::regex_search(text, words, std::regex("\nset kestrow[ =][^\n]*\n"))) {
    error = script + " has no line \"set kestrow ...\":\n" + text;
    return false;
  }
  std::ofstream(path, std::ios::binary | std::ios::trunc)
      << words.prefix().str() + "\n" + line + "\n" + words.suffix().str();
  return true;
}
