#pragma once
// QEMU's machine protocol (QMP) on a Unix socket: JSON commands and their
// answers, and the human monitor's commands through it ("xp", "sendkey").
#include <nlohmann/json.hpp>

#include <string>

class Qmp {
 public:
  Qmp() = default;
  Qmp(const Qmp&) = delete;
  Qmp& operator=(const Qmp&) = delete;
  ~Qmp() { Close(); }

  // Connects to the socket QEMU listens on, waiting up to `seconds` for it
  // to appear, and leaves the greeting's capabilities mode.
  bool Connect(const std::string& socketPath, double seconds, std::string& error);
  void Close();
  bool Connected() const { return fd_ >= 0; }

  // Runs a command and gives its "return" member; false with QEMU's error
  // text, or the connection's, in `error`.
  bool Command(const std::string& name, const nlohmann::json& arguments, nlohmann::json& result, std::string& error);
  // A human monitor command line; its output, or an empty text on failure.
  std::string Human(const std::string& commandLine);

 private:
  bool ReadMessage(nlohmann::json& message, std::string& error);
  int fd_ = -1;
  std::string pending_;  // bytes read past the last message
};
