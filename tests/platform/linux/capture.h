#pragma once
// The linux console pointed at a pipe or a pseudo-terminal, and what it
// wrote there read back byte for byte.
#include <cstdint>
#include <string>

class ScreenCapture {
 public:
  enum Kind { Terminal, Plain };  // a terminal gets colour, a pipe plain text
  explicit ScreenCapture(Kind kind);
  ~ScreenCapture();

  // Everything written since the last call.
  std::string Take();
  int Slave() const { return slave_; }
  int Master() const { return master_; }

 private:
  int master_ = -1;
  int slave_ = -1;
  int pipe_[2] = {-1, -1};
};

// Writes each byte of text in one attribute.
void Draw(const std::string& text, uint8_t attribute);

// Escapes, line ends and bytes outside ASCII shown readably, for messages.
std::string Visible(const std::string& bytes);
