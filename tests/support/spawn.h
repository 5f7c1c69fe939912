/*
 * Spawn passes the input and both outputs through files in the given folder and lets the shell
 * connect them, so no pipe can fill up while the child runs. TempFolder supplies such a folder.
 */
#pragma once
// Runs a built program of the project as a child, in a folder, with its
// standard input from a text and its output gathered.
#include <sys/wait.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

struct Spawned {
  int ExitCode = -1;
  std::string Out, Err;
};

// A file that cannot be opened reads as an empty string.
inline std::string ReadText(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), {});
}

// A single quote closes the quoting, adds an escaped quote and reopens it: it's becomes 'it'\''s'.
inline std::string Quoted(const std::string& s) {
  std::string q = "'";
  for (char c : s) q += c == '\'' ? std::string("'\\''") : std::string(1, c);
  return q + "'";
}

inline Spawned Spawn(const std::filesystem::path& folder, const std::string& program,
                     const std::vector<std::string>& args, const std::string& input = "") {
  // The shell opens these after its cd, so folder must be an absolute path.
  const std::filesystem::path in = folder / ".spawn-in", out = folder / ".spawn-out", err = folder / ".spawn-err";
  // The temporary stream closes at the end of the statement, so the input is on disk before the
  // command starts.
  std::ofstream(in, std::ios::binary) << input;
  std::string command = "cd " + Quoted(folder.string()) + " && " + Quoted(program);
  for (const std::string& a : args) command.append(" ").append(Quoted(a));
  command.append(" <").append(Quoted(in.string())).append(" >").append(Quoted(out.string()));
  command.append(" 2>").append(Quoted(err.string()));
  int status = std::system(command.c_str());
  Spawned s;
  s.ExitCode = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  s.Out = ReadText(out);
  s.Err = ReadText(err);
  // Removed so that Entries() does not list them afterwards.
  std::filesystem::remove(in);
  std::filesystem::remove(out);
  std::filesystem::remove(err);
  return s;
}

// A fresh folder under the system's temporary one, removed at the end.
class TempFolder {
 public:
  TempFolder() {
    // mkdtemp replaces the X's in place, so it needs a writable string.
    std::string tmpl = (std::filesystem::temp_directory_path() / "kestrow-test-XXXXXX").string();
    path_ = mkdtemp(tmpl.data());
  }
  ~TempFolder() { std::filesystem::remove_all(path_); }
  const std::filesystem::path& path() const { return path_; }
  std::vector<std::string> Entries() const {
    std::vector<std::string> names;
    for (const auto& e : std::filesystem::directory_iterator(path_)) names.push_back(e.path().filename().string());
    // Directory order is unspecified; sorting lets tests compare whole lists.
    std::sort(names.begin(), names.end());
    return names;
  }

 private:
  std::filesystem::path path_;
};
