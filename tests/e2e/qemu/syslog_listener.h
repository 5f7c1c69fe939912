#pragma once
// A syslog collector for the tests: a UDP socket on the host's loopback,
// which QEMU's user network lets a guest reach as 10.0.2.2. It keeps every
// datagram as it came, with the time it came.
#include <string>
#include <vector>

struct SyslogDatagram {
  std::string Bytes;
  double Seconds;  // the steady clock's, as Pc::Seconds counts
};

// The steady clock's seconds, as SyslogDatagram::Seconds counts them.
double SteadySeconds();

// The message of an RFC 3164 datagram from the image's logger, as busybox's
// syslogd sends it: <PRI>TIMESTAMP TAG: MESSAGE, user.notice (13), the tag
// kestrow and no host name (the collector takes it from the sender). False
// for any other datagram.
bool KestrowMessage(const std::string& datagram, std::string& message);

class SyslogListener {
 public:
  SyslogListener() = default;
  SyslogListener(const SyslogListener&) = delete;
  SyslogListener& operator=(const SyslogListener&) = delete;
  ~SyslogListener();

  // Binds 127.0.0.1 on a free port.
  bool Open(std::string& error);
  int Port() const { return port_; }
  // Takes what has come in until count datagrams are there in all, or
  // until seconds have passed; says whether count were reached.
  bool WaitFor(size_t count, double seconds);
  const std::vector<SyslogDatagram>& Received() const { return received_; }

 private:
  int socket_ = -1;
  int port_ = 0;
  std::vector<SyslogDatagram> received_;
};
