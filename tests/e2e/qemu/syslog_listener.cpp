/*
 * Collects UDP datagrams on a loopback socket and extracts the message from those in the expected
 * syslog form. Open has to succeed before Port and WaitFor are of use. Only WaitFor reads the
 * socket, so Received shows a datagram, and its time is taken, once a wait has read it.
 */
#include "syslog_listener.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstring>
#include <regex>

double SteadySeconds() {
  using namespace std::chrono;
  return duration<double>(steady_clock::now().time_since_epoch()).count();
}

bool KestrowMessage(const std::string& datagram, std::string& message) {
  static const std::regex rfc3164(
      R"(<13>[A-Z][a-z]{2} [ 123][0-9] [0-2][0-9]:[0-5][0-9]:[0-5][0-9] kestrow: ([^\n]*)\n?)");
  std::smatch m;
  // The whole datagram has to match; a final newline is allowed but stays out of the message.
  if (!std::regex_match(datagram, m, rfc3164)) return false;
  message = m[1];
  return true;
}

SyslogListener::~SyslogListener() {
  if (socket_ >= 0) close(socket_);
}

bool SyslogListener::Open(std::string& error) {
  socket_ = socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, 0);
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  socklen_t length = sizeof address;
  // The port in address is still 0, which asks the system for a free one; getsockname then tells
  // which it gave.
  if (socket_ < 0 || bind(socket_, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0 ||
      getsockname(socket_, reinterpret_cast<sockaddr*>(&address), &length) != 0) {
    error = std::string("cannot bind a UDP socket on 127.0.0.1: ") + std::strerror(errno);
    return false;
  }
  port_ = ntohs(address.sin_port);
  return true;
}

bool SyslogListener::WaitFor(size_t count, double seconds) {
  double end = SteadySeconds() + seconds;
  while (received_.size() < count) {
    int left = int((end - SteadySeconds()) * 1000);
    if (left <= 0) return false;
    pollfd p{socket_, POLLIN, 0};
    // A timeout or an interrupted poll goes back to the loop, where the time left decides.
    if (poll(&p, 1, left) <= 0) continue;
    char buffer[65536];
    ssize_t n = recv(socket_, buffer, sizeof buffer, 0);
    // An empty datagram counts too, as a length of 0 does not mean a closed connection in UDP.
    if (n >= 0) received_.push_back({std::string(buffer, size_t(n)), SteadySeconds()});
  }
  return true;
}
