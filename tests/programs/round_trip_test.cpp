// Capture the default simulated machine with kestrow-capture-sim, replay the
// file in the replay build, and hold the result against the live program
// (kestrow-sim) on the same machine.
#include <gtest/gtest.h>

#include <regex>

#include "console/text.h"
#include "dialogue/dialogue.h"
#include "support/keys.h"
#include "support/replay_files.h"
#include "support/run.h"
#include "support/screen.h"
#include "support/spawn.h"

#if defined(KESTROW_CAPTURE_SIM) && defined(KESTROW_SIM)
namespace {

std::vector<std::string> Lines(const std::string& text) {
  std::vector<std::string> lines;
  size_t from = 0;
  for (size_t at; (at = text.find("\r\n", from)) != std::string::npos; from = at + 2)
    lines.push_back(text.substr(from, at - from));
  if (from < text.size()) lines.push_back(text.substr(from));
  return lines;
}

bool IsDriveLine(const std::string& line) { return std::regex_search(line, std::regex("^[ 1][0-9]\\) ")); }

// The lines from the one starting with "Model:" to the end.
std::vector<std::string> StatusScreen(const std::vector<std::string>& lines) {
  auto it = std::find_if(lines.begin(), lines.end(), [](const std::string& l) { return l.rfind("Model:", 0) == 0; });
  return std::vector<std::string>(it, lines.end());
}

TEST(ReplayRoundTrip, TheCaptureOfTheDefaultMachineReplaysAsTheLiveRunShowsIt) {
  TempFolder folder;
  Spawned capture = Spawn(folder.path(), KESTROW_CAPTURE_SIM, {});
  ASSERT_EQ(capture.ExitCode, 0) << capture.Err;
  Spawned live = Spawn(folder.path(), KESTROW_SIM, {"--virtual-clock"}, "1\r3");
  ASSERT_EQ(live.ExitCode, 0) << live.Err;
  const std::vector<std::string> liveLines = Lines(live.Out);

  SimReset();
  std::string file = ReadText(folder.path() / "QUINDAX.IDE");
  PutReplayFile(std::vector<uint8_t>(file.begin(), file.end()));
  TypeKeys("1\r3");
  ASSERT_EQ(RunToExit(KestrowRun), 0);
  // The replay run, as plain text like the live program's output.
  const std::vector<std::string> replayLines = Lines(WrittenText());

  // Every slot lists the drive that the live run lists first on the slot's
  // base port (the captured one), under the slot's own number.
  std::vector<std::string> expected;
  for (int slot = 1; slot <= DriveCount; ++slot) {
    std::string port = std::string(reinterpret_cast<const char*>(HexWord(DriveTable[slot].BasePort).Chars), 4) + "h/";
    for (const std::string& line : liveLines) {
      if (IsDriveLine(line) && line.compare(4, port.size(), port) == 0) {
        const std::string number = std::to_string(slot);
        expected.push_back((slot < 10 ? " " : "") + number + line.substr(2));
        break;
      }
    }
  }
  std::vector<std::string> replayDrives;
  std::copy_if(replayLines.begin(), replayLines.end(), std::back_inserter(replayDrives), IsDriveLine);
  EXPECT_EQ(replayDrives, expected) << live.Out;
  EXPECT_EQ(replayDrives.size(), 4u);  // 1F0h's master twice, 170h's master twice

  EXPECT_EQ(StatusScreen(replayLines), StatusScreen(liveLines)) << live.Out;
  EXPECT_GE(StatusScreen(liveLines).size(), 10u) << live.Out;
}

}  // namespace
#endif
