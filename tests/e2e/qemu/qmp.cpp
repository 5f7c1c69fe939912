/*
 * Speaks line-based JSON over a Unix stream socket: Command writes one object, then takes lines
 * from ReadMessage until one carries a return or an error. Bytes read past a newline stay in
 * pending_ for the next ReadMessage. Connect has to come first, and a failed send or read closes
 * the socket, so later commands fail at once until Connect runs again.
 */
#include "qmp.h"

#include <poll.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstring>
#include <thread>

namespace {

// A command that has not answered after this long has hung QEMU.
constexpr int AnswerWaitMs = 30000;

}  // namespace

bool Qmp::Connect(const std::string& socketPath, double seconds, std::string& error) {
  Close();
  sockaddr_un address{};
  address.sun_family = AF_UNIX;
  // The terminating zero needs a byte too, so a path exactly as long as sun_path is refused.
  if (socketPath.size() >= sizeof address.sun_path) {
    error = "the QMP socket path is too long: " + socketPath;
    return false;
  }
  std::strcpy(address.sun_path, socketPath.c_str());
  auto end = std::chrono::steady_clock::now() + std::chrono::duration<double>(seconds);
  for (;;) {
    fd_ = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (fd_ >= 0 && connect(fd_, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0) break;
    // Kept before Close, because close() may overwrite errno.
    int reason = errno;
    Close();
    // The deadline is tested after an attempt, so even a wait of 0 seconds tries once.
    if (std::chrono::steady_clock::now() > end) {
      error = "cannot connect to QEMU's QMP socket " + socketPath + ": " + std::strerror(reason);
      return false;
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
  }
  nlohmann::json greeting, ignored;
  // QMP greets first and takes no other command until qmp_capabilities, so the greeting must be
  // read before anything is sent.
  return ReadMessage(greeting, error) && Command("qmp_capabilities", nlohmann::json::object(), ignored, error);
}

void Qmp::Close() {
  if (fd_ >= 0) close(fd_);
  fd_ = -1;
  pending_.clear();
}

bool Qmp::ReadMessage(nlohmann::json& message, std::string& error) {
  for (;;) {
    size_t end = pending_.find('\n');
    if (end != std::string::npos) {
      std::string line = pending_.substr(0, end);
      pending_.erase(0, end + 1);
      // The false turns parse exceptions off, so a bad line gives a discarded value. The line has
      // already left pending_, and the next call goes on with the one after it.
      message = nlohmann::json::parse(line, nullptr, false);
      if (message.is_discarded()) {
        error = "QEMU sent a line that is no JSON: " + line;
        return false;
      }
      return true;
    }
    pollfd p{fd_, POLLIN, 0};
    char buffer[65536];
    // The limit is for each wait, not for the whole answer: any bytes that arrive, an event's too,
    // start it again.
    ssize_t n = poll(&p, 1, AnswerWaitMs) == 1 ? read(fd_, buffer, sizeof buffer) : -1;
    if (n <= 0) {
      error = n == 0 ? "QEMU closed its QMP socket" : "QEMU did not answer on its QMP socket";
      Close();
      return false;
    }
    pending_.append(buffer, static_cast<size_t>(n));
  }
}

bool Qmp::Command(const std::string& name, const nlohmann::json& arguments, nlohmann::json& result,
                  std::string& error) {
  if (fd_ < 0) {
    error = "not connected to QEMU";
    return false;
  }
  nlohmann::json command = {{"execute", name}};
  // Empty arguments are left out of the command altogether.
  if (!arguments.empty()) command["arguments"] = arguments;
  std::string text = command.dump() + "\n";
  if (write(fd_, text.data(), text.size()) != static_cast<ssize_t>(text.size())) {
    error = "cannot send to QEMU's QMP socket";
    Close();
    return false;
  }
  // Events (a key, a reset) may come before the answer.
  for (nlohmann::json message; ReadMessage(message, error);) {
    if (message.contains("return")) {
      result = message["return"];
      return true;
    }
    if (message.contains("error")) {
      error = name + ": " + message["error"].value("desc", message["error"].dump());
      return false;
    }
  }
  return false;
}

std::string Qmp::Human(const std::string& commandLine) {
  nlohmann::json result;
  std::string error;
  if (!Command("human-monitor-command", {{"command-line", commandLine}}, result, error) || !result.is_string())
    return "";
  return result.get<std::string>();
}
