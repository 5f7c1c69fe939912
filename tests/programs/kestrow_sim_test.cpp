// kestrow-sim as a user runs it: under a pseudo-terminal, with its options,
// its port log and its machine files.
#include <sys/stat.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <fstream>
#include <regex>
#include <sstream>
#include <string>
#include <vector>

#include "platform/sim/machine_file/machine_file.h"
#include "support/pty_session.h"
#include "support/spawn.h"
#include "support/terminal_text.h"

namespace {

const std::string Program = KESTROW_SIM_PATH;

// Only builds a name; nothing is created. The process id keeps test processes that run at the same
// time apart, but within one process the same name gives the same path, so each test uses names of
// its own and removes its files itself.
std::string TempPath(const std::string& name) {
  const char* dir = std::getenv("TMPDIR");
  return std::string(dir ? dir : "/tmp") + "/kestrow-sim-test-" + std::to_string(getpid()) + "-" + name;
}

// Binary mode keeps capture bytes as they are. A file that cannot be opened gives an empty string
// rather than an error, so a missing port log shows up below as an empty list of accesses.
std::string ReadFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream out;
  out << in.rdbuf();
  return out.str();
}

// Replaces what the file held before. The stream closes on return, so a program started afterwards
// reads the complete text.
void WriteFile(const std::string& path, const std::string& text) {
  std::ofstream out(path, std::ios::binary);
  out << text;
}

// The real clock's probe and a loaded machine: time enough for either.
constexpr int SessionLimitMs = 20000;

TEST(KestrowSim, DefaultMachineWholeDialogueOnATerminal) {
  // The real-time clock, as `make demo` runs it: the silent secondary slave
  // costs its 1.8 s.
  PtySession session(Program, {});
  // Each answer is typed only after its prompt has appeared. ASSERT ends the test here, since
  // without the prompt the later waits would just run out their limits one after another.
  ASSERT_TRUE(session.WaitFor("Select drive (any other=exit): ", SessionLimitMs)) << session.Output();
  const std::string list = WithoutEscapes(session.Output());
  // The last line of the expected text is the spinner being wiped: one frame, a backspace, a
  // carriage return and three blanks over it, before the prompt starts on a fresh line.
  EXPECT_NE(list.find("Kestrow v1.0\r\n\r\nPlease wait...\r\n"
                      " 1) 01F0h/0. KESTROW SIMULATED DISK 1 (SIM0001)\r\n"
                      " 2) 01F0h/1. KESTROW SIMULATED DISK 2 (SIM0002)\r\n"
                      " 3) 0170h/0. KESTROW SIMULATED OLD DISK (SIM0003)\r\n"
                      "|\b\r   \n\rSelect drive (any other=exit): "),
            std::string::npos)
      << list;
  // The banner in light cyan, the spinner in light red.
  EXPECT_NE(session.Output().find("\x1b[0;96;40mKestrow v1.0"), std::string::npos);
  // Colours are looked up in the raw output, because WithoutEscapes has removed them from the list
  // compared above.
  EXPECT_NE(session.Output().find("\x1b[0;91;40m|\b"), std::string::npos);

  session.Type("1\r");
  ASSERT_TRUE(session.WaitFor("Select new mode: ", SessionLimitMs)) << session.Output();
  // The x is no choice of this menu. It must be neither echoed nor taken as an answer, which is
  // why the transcript below reads "Select new mode: 1".
  session.Type("x1");
  EXPECT_TRUE(EndedAs(session.WaitEvent(SessionLimitMs), 0, 0));
  const std::string all = WithoutEscapes(session.Output());
  EXPECT_NE(all.find("\r\nModel: KESTROW SIMULATED DISK 1  S/N: SIM0001\r\n\r\n"
                     "      Automatic Off-line Data Collection is disabled\r\n\r\n"
                     " 1. Switch to ON\r\n 2. Switch to OFF\r\n 3. Cancel\r\n\r\n"
                     "Select new mode: 1\r\n\r\n"
                     " \u25A0 Enabling SMART... Ok\r\n"
                     " \u25A0 Enabling feature... Ok\r\n\r\n"
                     "Checking device... Ok\r\n"
                     "Switching successfull.\r\n\r\n"),
            std::string::npos)
      << all;
}

TEST(KestrowSim, PortLogAndAMachineFileLeftAsItWas) {
  const std::string machinePath = TempPath("machine.json");
  const std::string logPath = TempPath("ports.log");
  // Base 170h with unit 1 is slot 4, the only drive of this machine, hence the "4" typed below.
  // The feature starts out enabled, so switching it off is a real change of state that could tempt
  // the program to write the machine file back.
  WriteFile(machinePath, R"({ "channels": [ { "base": "170h", "drives": [
      { "unit": 1, "model": "LOGGED", "serial": "L1", "auto_offline": { "capable": true, "enabled": true } } ] } ] })");
  // Taken before the program starts, to be compared with the state after it has ended.
  struct stat before {};
  ASSERT_EQ(stat(machinePath.c_str(), &before), 0);
  const std::string machineText = ReadFile(machinePath);

  PtySession session(Program, {"--virtual-clock", "--port-log", logPath, machinePath});
  ASSERT_TRUE(session.WaitFor("Select drive (any other=exit): ", SessionLimitMs)) << session.Output();
  session.Type("4\r");
  ASSERT_TRUE(session.WaitFor("Select new mode: ", SessionLimitMs)) << session.Output();
  session.Type("2");
  EXPECT_TRUE(EndedAs(session.WaitEvent(SessionLimitMs), 0, 0));
  EXPECT_NE(WithoutEscapes(session.Output()).find("Switching successfull."), std::string::npos) << session.Output();

  std::istringstream log(ReadFile(logPath));
  // What is left of a log line once its tick is cut off: a byte read or write with a two-digit
  // value, or a 16-bit read with a four-digit one. A 16-bit write has no form here and would fail
  // the test.
  static const std::regex line("(R|W) [0-9A-F]{4} [0-9A-F]{2}|R16 [0-9A-F]{4} [0-9A-F]{4}");
  std::vector<std::string> accesses;  // without the tick
  std::vector<long> ticks;
  for (std::string text; std::getline(log, text);) {
    // The tick follows the last blank. "W 01F6 A0 0" splits at index 9 into the access "W 01F6 A0"
    // and the tick 0, so the accesses can be compared without regard to time.
    size_t blank = text.rfind(' ');
    ASSERT_NE(blank, std::string::npos) << text;
    ASSERT_TRUE(std::regex_match(text.substr(0, blank), line)) << text;
    ASSERT_TRUE(std::all_of(text.begin() + static_cast<long>(blank) + 1, text.end(), ::isdigit)) << text;
    accesses.push_back(text.substr(0, blank));
    ticks.push_back(std::stol(text.substr(blank + 1)));
  }
  ASSERT_FALSE(accesses.empty());
  // The probe starts on the primary master, whose port floats.
  EXPECT_EQ(std::vector<std::string>(accesses.begin(), accesses.begin() + 3),
            (std::vector<std::string>{"W 01F6 A0", "R 01F7 FF", "R 01F7 FF"}));
  // The virtual clock makes the first tick predictable. Later ticks may repeat, since several
  // accesses can fall on the same one, but they must not go back.
  EXPECT_EQ(ticks.front(), 0);
  EXPECT_TRUE(std::is_sorted(ticks.begin(), ticks.end()));
  // The switch off, on the secondary slave, register by register.
  auto at = std::find(accesses.begin(), accesses.end(), "W 0171 DB");
  // If the write is not found, the distance is 0 and the test stops here, before at + 6 would
  // reach past the end of the list.
  ASSERT_GE(std::distance(at, accesses.end()), 6) << ReadFile(logPath);
  EXPECT_EQ(std::vector<std::string>(at, at + 6),
            (std::vector<std::string>{"W 0171 DB", "W 0172 00", "W 0174 4F", "W 0175 C2", "W 0176 B0", "W 0177 B0"}));
  // The slave answered the verification's IDENTIFY: its data were read.
  EXPECT_EQ(std::count(accesses.begin(), accesses.end(), "W 0177 EC"), 4)
      << "probe of slots 3, 4, choice, verification";

  // Equal contents alone would not reveal a file rewritten with the same text, so the modification
  // time is compared too, down to the nanosecond. Reading the file back does not change that time.
  struct stat after {};
  ASSERT_EQ(stat(machinePath.c_str(), &after), 0);
  EXPECT_EQ(ReadFile(machinePath), machineText);
  EXPECT_EQ(after.st_mtim.tv_sec, before.st_mtim.tv_sec);
  EXPECT_EQ(after.st_mtim.tv_nsec, before.st_mtim.tv_nsec);
  std::remove(machinePath.c_str());
  std::remove(logPath.c_str());
}

TEST(KestrowSim, CommandLine) {
  const std::string bad = TempPath("bad.json");
  WriteFile(bad, R"({ "channels": [ { "base": "1F0h", "drives": [ { "unit": 0, "model": "\u263A" } ] } ] })");
  // This file is never created; only its name is used.
  const std::string missing = TempPath("missing.json");
  // Capture files: a byte short, two records without a drive, a drive that
  // names unit 2; a machine file whose drive names a missing one.
  const std::string fujitsu = ReadFile(std::string(KESTROW_TEST_DATA) + "/drives/FUJITSU_MHY2120BH--0084000D.rec");
  const std::string shortCapture = TempPath("short.ide"), zeros = TempPath("zeros.ide"), unit2 = TempPath("unit2.ide");
  // Dropping the first byte turns the 1651-byte record into 1650 bytes, the length that the
  // expected message names.
  WriteFile(shortCapture, fujitsu.substr(1));
  // Twice the length of one record, 3302 bytes, passes the check for whole records, so the program
  // goes on to look for a drive and finds none in either.
  WriteFile(zeros, std::string(2 * fujitsu.size(), '\0'));
  // Only the byte at offset 4, the record's unit number, is replaced. The length stays 1651, so
  // the unit check is the one that refuses the file.
  WriteFile(unit2, fujitsu.substr(0, 4) + '\2' + fujitsu.substr(5));
  const std::string lost = TempPath("lost.json");
  WriteFile(
      lost,
      R"({ "channels": [ { "base": "1F0h", "drives": [ { "unit": 0, "capture": { "file": "gone.ide" } } ] } ] })");
  // OutStart is compared as a prefix of the output, but an empty one demands that nothing at all
  // was written. Err must match in full, line end included.
  struct Case {
    std::vector<std::string> Args;
    int ExitCode;
    std::string OutStart;
    std::string Err;
  } cases[] = {
      {{bad},
       2,
       "",
       "kestrow-sim: " + bad +
           ": channels[0].drives[0].model: character U+263A (character 1) is not a byte; use characters U+0000 to "
           "U+00FF only "
           "(\\u0000 to \\u00ff)\n"},
      {{"--virtual-clock", missing},
       2,
       "",
       "kestrow-sim: " + missing +
           ": cannot open the machine file for reading: No such file or directory; check the name\n"},
      {{"--fast"}, 2, "", "kestrow-sim: unknown option \"--fast\"; see kestrow-sim --help\n"},
      {{"--port-log"}, 2, "", "kestrow-sim: --port-log needs a file name; see kestrow-sim --help\n"},
      {{"a.json", "b.json"}, 2, "", "kestrow-sim: more than one machine file (\"a.json\", \"b.json\"); give one\n"},
      {{lost},
       2,
       "",
       "kestrow-sim: " + lost +
           ": channels[0].drives[0].capture.file: \"gone.ide\": cannot open the capture file: No such file or "
           "directory; check the name\n"},
      {{"--capture"}, 2, "", "kestrow-sim: --capture needs a capture file; see kestrow-sim --help\n"},
      {{"--capture", missing},
       2,
       "",
       "kestrow-sim: " + missing + ": cannot open the capture file: No such file or directory; check the name\n"},
      {{"--capture", shortCapture},
       2,
       "",
       "kestrow-sim: " + shortCapture +
           ": the capture file is 1650 bytes long, not a whole number of 1651-byte drive records; give a file that "
           "kestrow-capture wrote\n"},
      {{"--capture", zeros},
       2,
       "",
       "kestrow-sim: " + zeros +
           ": no record of the capture file (2 records) holds a drive; give a file that kestrow-capture wrote\n"},
      {{"--capture", unit2},
       2,
       "",
       "kestrow-sim: " + unit2 + ": record 0 names unit 2; a drive is unit 0 (master) or 1 (slave)\n"},
      // Quoted: unquoted, the second name here would read as two.
      {{"a.json", "--capture", "b.ide) and (c\"\x1b.ide"},
       2,
       "",
       "kestrow-sim: a machine file (\"a.json\") and a capture file (\"b.ide) and (c\\\"\\x1b.ide\") both describe "
       "the PC; give one\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::PrintToString(c.Args));
    // A fresh folder for each case means that relative names such as a.json do not exist in it.
    // The messages expected for them show that a faulty command line is refused before any file is
    // opened.
    TempFolder folder;
    Spawned run = Spawn(folder.path(), Program, c.Args);
    EXPECT_EQ(run.ExitCode, c.ExitCode);
    EXPECT_EQ(run.Out.substr(0, c.OutStart.size()), c.OutStart);
    if (c.OutStart.empty()) {
      EXPECT_EQ(run.Out, "") << "something was drawn";
    }
    EXPECT_EQ(run.Err, c.Err);
  }
  for (const std::string& path : {bad, shortCapture, zeros, unit2, lost}) std::remove(path.c_str());
}

// A capture file that opens and then fails to read (a failing disk's EIO;
// here /proc/self/mem, whose first page is never mapped): one line naming
// the file and the system's reason, exit code 2, and no port log left.
TEST(KestrowSim, ACaptureFileThatFailsToReadIsOneLine) {
  // The machine file lies outside the folder made for each case, so that it does not appear among
  // the entries that must be empty below.
  const std::string machine = TempPath("failing-capture.json");
  WriteFile(
      machine,
      R"({ "channels": [ { "base": "1F0h", "drives": [ { "unit": 0, "capture": { "file": "/proc/self/mem" } } ] } ] })");
  // The same failing read is reached in two ways, by option and through a machine file; the second
  // message also names the place in the JSON that asked for the capture.
  struct Case {
    std::vector<std::string> Args;
    std::string Err;
  } cases[] = {
      {{"--port-log", "ports.log", "--capture", "/proc/self/mem"},
       "kestrow-sim: /proc/self/mem: cannot read the capture file: Input/output error\n"},
      {{"--port-log", "ports.log", machine},
       "kestrow-sim: " + machine +
           ": channels[0].drives[0].capture.file: \"/proc/self/mem\": cannot read the capture file: Input/output "
           "error\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::PrintToString(c.Args));
    TempFolder folder;
    Spawned run = Spawn(folder.path(), Program, c.Args);
    EXPECT_EQ(run.ExitCode, 2);
    EXPECT_EQ(run.Out, "");
    EXPECT_EQ(run.Err, c.Err);
    // The port log has a relative name, so it would appear in this folder. An empty listing shows
    // that a run refused for its capture leaves neither a log nor any other file behind.
    EXPECT_EQ(folder.Entries(), std::vector<std::string>{});
  }
  std::remove(machine.c_str());
}

}  // namespace
