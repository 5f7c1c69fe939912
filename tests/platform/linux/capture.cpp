/*
 * Gives a test a console output to draw on and hands back the raw bytes written there, through a
 * pseudo-terminal or a pipe. The constructor attaches the console to the writing side, Take drains
 * the reading side, and the destructor detaches the console before it closes the descriptors. Take
 * picks its way of reading by whether master_ is open.
 */
#include "capture.h"

#include <fcntl.h>
#include <poll.h>
#include <pty.h>
#include <unistd.h>

#include <cstdio>

#include "platform/linux/console/terminal.h"
#include "platform/screen.h"

namespace {
// Never written by the console: FFh is drawn as C2h A0h.
const std::string Sentinel = "\xff\xff";
}  // namespace

ScreenCapture::ScreenCapture(Kind kind) {
  if (kind == Terminal) {
    winsize size{};
    size.ws_row = 25;
    size.ws_col = 80;
    openpty(&master_, &slave_, nullptr, nullptr, &size);
    TerminalAttach(slave_, slave_);
  } else {
    if (pipe(pipe_) != 0) return;
    // This object keeps the write end open too, so a blocking read of the emptied pipe would wait
    // forever instead of failing and ending the loop in Take.
    fcntl(pipe_[0], F_SETFL, O_NONBLOCK);
    TerminalAttach(-1, pipe_[1]);
  }
}

ScreenCapture::~ScreenCapture() {
  TerminalAttach(-1, -1);
  for (int fd : {master_, slave_, pipe_[0], pipe_[1]})
    if (fd >= 0) close(fd);
}

std::string ScreenCapture::Take() {
  std::string out;
  char buffer[4096];
  if (master_ < 0) {
    ssize_t n;
    while ((n = read(pipe_[0], buffer, sizeof buffer)) > 0) out.append(buffer, static_cast<size_t>(n));
    return out;
  }
  // A pseudo-terminal hands the bytes on asynchronously: read up to a mark.
  if (write(slave_, Sentinel.data(), Sentinel.size()) < 0) return out;
  for (;;) {
    // Searches everything gathered so far, because the two bytes of the mark may arrive in
    // separate reads.
    size_t at = out.find(Sentinel);
    if (at != std::string::npos) return out.substr(0, at);
    pollfd p{master_, POLLIN, 0};
    if (poll(&p, 1, 5000) <= 0) return out + "<time-out>";
    ssize_t n = read(master_, buffer, sizeof buffer);
    if (n <= 0) return out + "<closed>";
    out.append(buffer, static_cast<size_t>(n));
  }
}

void Draw(const std::string& text, uint8_t attribute) {
  for (unsigned char c : text) ScreenWriteByte(c, attribute);
}

std::string Visible(const std::string& bytes) {
  std::string out;
  for (unsigned char c : bytes) {
    char hex[8];
    if (c == 0x1b)
      out += "\\e";
    else if (c == '\r')
      out += "\\r";
    else if (c == '\n')
      out += "\\n";
    else if (c < 0x20 || c == 0x7f) {
      std::snprintf(hex, sizeof hex, "\\x%02X", c);
      out += hex;
    } else
      out += static_cast<char>(c);
  }
  return out;
}
