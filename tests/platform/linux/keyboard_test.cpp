// Keys from a pipe or a pseudo-terminal, as the linux console hands them
// to the program.
#include <fcntl.h>
#include <poll.h>
#include <pthread.h>
#include <signal.h>
#include <sys/resource.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <string>
#include <thread>

#include "capture.h"
#include "platform/keyboard.h"
#include "platform/linux/console/terminal.h"

namespace {

// The console reading from a pipe the test writes to.
class KeyPipe {
 public:
  KeyPipe() {
    if (pipe(fds_) == 0) TerminalAttach(fds_[0], -1);
  }
  ~KeyPipe() {
    TerminalAttach(-1, -1);
    Close();
    if (fds_[0] >= 0) close(fds_[0]);
  }
  void Send(const std::string& bytes) { ASSERT_EQ(write(fds_[1], bytes.data(), bytes.size()), ssize_t(bytes.size())); }
  int ReadEnd() const { return fds_[0]; }
  void Close() {
    if (fds_[1] >= 0) close(fds_[1]);
    fds_[1] = -1;
  }

 private:
  int fds_[2] = {-1, -1};
};

// Every key until the input ends, as hex.
std::string ReadAll() {
  std::string keys;
  uint8_t key;
  for (int i = 0; i < 100 && KeyboardReadKey(key); ++i) {
    char hex[4];
    std::snprintf(hex, sizeof hex, "%02X ", key);
    keys += hex;
  }
  return keys;
}

std::chrono::microseconds CpuTime() {
  rusage r{};
  getrusage(RUSAGE_SELF, &r);
  return std::chrono::seconds(r.ru_utime.tv_sec + r.ru_stime.tv_sec) +
         std::chrono::microseconds(r.ru_utime.tv_usec + r.ru_stime.tv_usec);
}

}  // namespace

TEST(TerminalKeyboard, BytesBecomeTheKeysOfAPcKeyboard) {
  struct Case {
    const char* Name;
    std::string Typed;
    const char* Keys;
  };
  const Case cases[] = {
      {"characters", "1a $", "31 61 20 24 "},
      {"Backspace from a terminal, and Ctrl+H", "\x7f\x08", "08 08 "},
      {"Enter as CR, LF, and CR LF", "\r\n\r\n", "0D 0D 0D 0D "},
      {"editing keys pass", "\x13\x01\x04\x06", "13 01 04 06 "},
      {"Ctrl+@ is a key without a character", std::string("\0", 1), "00 03 "},
      {"lone Esc at the end of input", "\x1b", "1B "},
      {"two Esc", "\x1b\x1b", "1B 1B "},
      {"Esc then a key", "\x1bx\x1b\x7f", "1B 78 1B 08 "},
      {"arrows", "\x1b[A\x1b[B\x1b[C\x1b[D", "00 48 00 50 00 4D 00 4B "},
      {"arrows in application mode", "\x1bOA\x1bOB\x1bOC\x1bOD", "00 48 00 50 00 4D 00 4B "},
      {"Home and End",
       "\x1b[H\x1b[F\x1bOH\x1bOF\x1b[1~\x1b[4~\x1b[7~\x1b[8~",
       "00 47 00 4F 00 47 00 4F 00 47 00 4F 00 47 00 4F "},
      {"Insert, Delete, Page Up, Page Down", "\x1b[2~\x1b[3~\x1b[5~\x1b[6~", "00 52 00 53 00 49 00 51 "},
      {"F1-F4", "\x1bOP\x1bOQ\x1bOR\x1bOS", "00 3B 00 3C 00 3D 00 3E "},
      {"F1-F5 as numbers", "\x1b[11~\x1b[12~\x1b[13~\x1b[14~\x1b[15~", "00 3B 00 3C 00 3D 00 3E 00 3F "},
      {"F1-F5 of the Linux console", "\x1b[[A\x1b[[B\x1b[[C\x1b[[D\x1b[[E", "00 3B 00 3C 00 3D 00 3E 00 3F "},
      {"F6-F10", "\x1b[17~\x1b[18~\x1b[19~\x1b[20~\x1b[21~", "00 40 00 41 00 42 00 43 00 44 "},
      {"F11, F12", "\x1b[23~\x1b[24~", "00 85 00 86 "},
      {"Shift, Ctrl, Alt do not matter", "\x1b[1;5A\x1b[3;2~\x1b[1;2P", "00 48 00 53 00 3B "},
      {"unknown sequences vanish whole", "\x1b[200~x\x1b[201~\x1b[?1;2c\x1b[Z\x1b[99~\x1bOx\x1b[31;1R", "78 "},
      {"a sequence cut short by an Esc", "\x1b[1\x1b[A", "00 48 "},
      {"keys around a special key", "1\x1b[D2\r", "31 00 4B 32 0D "},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.Name);
    KeyPipe keys;
    keys.Send(c.Typed);
    keys.Close();
    EXPECT_EQ(ReadAll(), c.Keys);
  }
}

// An Esc with nothing after it is the Esc key once the rest of a sequence
// has had time to come: what follows later are keys of their own.
TEST(TerminalKeyboard, EscAloneIsTheEscKey) {
  KeyPipe keys;
  keys.Send("\x1b");
  EXPECT_TRUE(KeyboardKeyWaiting());
  uint8_t key = 0;
  ASSERT_TRUE(KeyboardReadKey(key));
  EXPECT_EQ(key, 0x1B);
  keys.Send("[A");
  keys.Close();
  EXPECT_EQ(ReadAll(), "5B 41 ");
}

// The program polls "key pressed" while the operator thinks: each call
// waits a while for input instead of returning at once, and waiting costs
// no processor time.
TEST(TerminalKeyboard, KeyWaitingWaitsWithoutSpinning) {
  KeyPipe keys;
  auto cpuBefore = CpuTime();
  auto start = std::chrono::steady_clock::now();
  for (int i = 0; i < 10; ++i) EXPECT_FALSE(KeyboardKeyWaiting());
  auto wall = std::chrono::steady_clock::now() - start;
  auto cpu = CpuTime() - cpuBefore;
  EXPECT_GE(wall, std::chrono::milliseconds(10 * 30));
  EXPECT_LT(cpu * 4, wall) << "the wait spins";
  keys.Send("k");
  EXPECT_TRUE(KeyboardKeyWaiting());
}

// Standard input may be left non-blocking by a program that shares it: the
// read still waits for the key, and waits idle.
TEST(TerminalKeyboard, ReadKeyWaitsIdleOnANonBlockingInput) {
  KeyPipe keys;
  fcntl(keys.ReadEnd(), F_SETFL, O_NONBLOCK);
  std::thread typist([&keys] {
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
    keys.Send("k");
  });
  auto cpuBefore = CpuTime();
  auto start = std::chrono::steady_clock::now();
  uint8_t key = 0;
  EXPECT_TRUE(KeyboardReadKey(key));
  auto wall = std::chrono::steady_clock::now() - start;
  auto cpu = CpuTime() - cpuBefore;
  typist.join();
  EXPECT_EQ(key, 'k');
  EXPECT_LT(cpu * 4, wall) << "the read spins";
}

// The end of the input is no key: "key pressed" answers true so that the
// caller reads, and the read answers false, every time.
TEST(TerminalKeyboard, EndOfInputIsReportedForEver) {
  KeyPipe keys;
  keys.Send("7");
  keys.Close();
  uint8_t key = 0;
  ASSERT_TRUE(KeyboardReadKey(key));
  EXPECT_EQ(key, '7');
  for (int i = 0; i < 3; ++i) {
    EXPECT_TRUE(KeyboardKeyWaiting());
    EXPECT_FALSE(KeyboardReadKey(key));
  }
}

// Ctrl+C is noted once as Ctrl+Break and, as the PC BIOS does, leaves a
// key 00h 00h behind the keys typed before it, so that a caller waiting
// for a key gets one and learns of the break.
TEST(TerminalKeyboard, CtrlCIsCtrlBreak) {
  KeyPipe keys;
  EXPECT_FALSE(KeyboardTakeBreak());
  keys.Send("12");
  ASSERT_TRUE(KeyboardKeyWaiting());
  raise(SIGINT);
  EXPECT_TRUE(KeyboardTakeBreak());
  EXPECT_FALSE(KeyboardTakeBreak());
  uint8_t key = 0xFF;
  for (uint8_t expected : {uint8_t('1'), uint8_t('2'), uint8_t(0), uint8_t(0)}) {
    ASSERT_TRUE(KeyboardKeyWaiting());
    ASSERT_TRUE(KeyboardReadKey(key));
    EXPECT_EQ(key, expected);
  }
  EXPECT_FALSE(KeyboardKeyWaiting());
}

TEST(TerminalKeyboard, CtrlCEndsAWaitForAKey) {
  KeyPipe keys;
  EXPECT_FALSE(KeyboardTakeBreak());
  pthread_t reader = pthread_self();
  std::atomic<bool> readDone{false};
  std::thread interrupt([reader, &keys, &readDone] {
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
    pthread_kill(reader, SIGINT);
    // A read the break did not end gets a key of its own after 5 s, so
    // that it fails instead of waiting for ever.
    for (int i = 0; i < 500 && !readDone; ++i) std::this_thread::sleep_for(std::chrono::milliseconds(10));
    if (!readDone) keys.Send("x");
  });
  uint8_t key = 0xFF;
  EXPECT_TRUE(KeyboardReadKey(key));
  readDone = true;
  interrupt.join();
  EXPECT_EQ(key, 0x00);
  EXPECT_TRUE(KeyboardTakeBreak());
}

// Emptying the buffer drops what was typed on the terminal and not read,
// a break's key included.
TEST(TerminalKeyboard, FlushDropsTypedKeys) {
  ScreenCapture terminal(ScreenCapture::Terminal);
  KeyboardFlush();  // raw mode before anything is typed: keys as pressed
  ASSERT_EQ(write(terminal.Master(), "ab\x1b[A", 5), 5);
  pollfd p{terminal.Slave(), POLLIN, 0};
  ASSERT_EQ(poll(&p, 1, 5000), 1);
  ASSERT_EQ(write(terminal.Master(), "cd", 2), 2);
  ASSERT_TRUE(KeyboardKeyWaiting());
  raise(SIGINT);
  KeyboardFlush();
  EXPECT_FALSE(KeyboardKeyWaiting());
  ASSERT_EQ(write(terminal.Master(), "e", 1), 1);
  uint8_t key = 0;
  ASSERT_TRUE(KeyboardReadKey(key));
  EXPECT_EQ(key, 'e');
  KeyboardTakeBreak();
}
