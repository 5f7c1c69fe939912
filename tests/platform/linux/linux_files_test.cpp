// The POSIX files service: DOS codes for what fails, and ReplayLoad over
// files on disk.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "ata/drive_record.h"
#include "ata/replay.h"
#include "platform/files.h"
#include "platform/linux/console/terminal.h"
#include "platform/linux/files/dos_errors.h"

namespace fs = std::filesystem;

namespace {

// A fresh directory, made the current one for the test's length.
class ScratchDir {
 public:
  // The current directory belongs to the whole process, so the old one is noted before the change.
  // The tests can then use bare names such as QUINDAX.IDE, which is where ReplayLoad, given no
  // path, finds its file.
  ScratchDir() {
    char tmpl[] = "/tmp/kestrow-files-XXXXXX";
    path_ = mkdtemp(tmpl);
    old_ = fs::current_path();
    fs::current_path(path_);
  }
  // Steps back first: a process left in a removed directory has no valid current path, and the
  // next ScratchDir asks for it.
  ~ScratchDir() {
    fs::current_path(old_);
    fs::remove_all(path_);
  }
  const fs::path& path() const { return path_; }

 private:
  fs::path path_, old_;
};

void Write(const fs::path& path, const std::vector<uint8_t>& bytes) {
  std::ofstream out(path, std::ios::binary);
  out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
}

std::vector<uint8_t> Read(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  return std::vector<uint8_t>(std::istreambuf_iterator<char>(in), {});
}

// Test data in records of 1651 bytes. The record number is added to the 13 per byte, and
// neighbours differ: record 0 starts with 00h and record 1 with D8h (1651 * 13 + 1 = 21464, low
// byte 216). Records 32 apart are equal, which the first and last of 497 are not.
std::vector<uint8_t> Records(uint32_t count) {
  std::vector<uint8_t> bytes(count * 1651);
  for (size_t i = 0; i < bytes.size(); ++i) bytes[i] = static_cast<uint8_t>(i * 13 + i / 1651);
  return bytes;
}

TEST(LinuxFiles, OpeningFailsWithTheDosCodeOfTheCause) {
  ScratchDir dir;
  Write("plain", {1, 2, 3});
  Write("readonly", {1, 2, 3});
  chmod("readonly", 0444);
  fs::create_directory("folder");
  struct Row {
    const char* Name;
    uint16_t Code;
  };
  // A path through a plain file is ENOTDIR and gives 3, while one through a folder that does not
  // exist is ENOENT and gives 2, like a missing file. The 0444 row needs a user whom the mode bits
  // bind, which they do not for root.
  const Row rows[] = {
      {"plain", 0},
      {"missing", 2},
      {"readonly", 5},
      {"folder", 5},
      {"plain/x", 3},
      {"nofolder/plain", 2},
      {"", 2},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.Name);
    FileHandle h = -1;
    EXPECT_EQ(FileOpenReadWrite(row.Name, h), row.Code);
    if (row.Code == 0) {
      EXPECT_EQ(FileClose(h), 0);
    }
  }
}

TEST(LinuxFiles, SizeSeekBeyondTheEndShortReadAndClose) {
  ScratchDir dir;
  Write("f", Records(2));
  FileHandle h = -1;
  ASSERT_EQ(FileOpenReadWrite("f", h), 0);
  uint32_t size = 0;
  EXPECT_EQ(FileSize(h, size), 0);
  EXPECT_EQ(size, 3302u);

  uint8_t buf[1651];
  uint16_t got = 0;
  // 3302 - 2000 = 1302 bytes are left, so a request for a full record comes back short with code
  // 0; past the end it delivers 0 bytes, also without an error.
  EXPECT_EQ(FileSeek(h, 2000), 0);
  EXPECT_EQ(FileRead(h, buf, 1651, got), 0);
  EXPECT_EQ(got, 1302);
  EXPECT_EQ(buf[0], Records(2)[2000]);
  EXPECT_EQ(FileSeek(h, 1000000), 0);
  EXPECT_EQ(FileRead(h, buf, 1651, got), 0);
  EXPECT_EQ(got, 0);
  EXPECT_EQ(FileClose(h), 0);
  // From here the handle is stale and each call has to answer 6. Nothing may open a file in
  // between, since the system would hand out the same number again.
  EXPECT_EQ(FileClose(h), 6);
  EXPECT_EQ(FileSize(h, size), 6);
  EXPECT_EQ(FileSeek(h, 0), 6);
  EXPECT_EQ(FileRead(h, buf, 1, got), 6);
}

TEST(LinuxFiles, ErrnoReadsAsADosCode) {
  struct Row {
    int Error;
    FileCall Call;
    uint16_t Code;
  };
  // The call decides along with errno: EIO is 100 for a read or a size, 156 for a seek and 6 for a
  // close, and EINVAL is 156 for a seek but 100 for a read.
  const Row rows[] = {
      {ENOENT, FileCall::Open, 2},
      {ENOTDIR, FileCall::Open, 3},
      {EMFILE, FileCall::Open, 4},
      {EACCES, FileCall::Open, 5},
      {EISDIR, FileCall::Open, 5},
      {EROFS, FileCall::Open, 5},
      {EBADF, FileCall::Close, 6},
      {EIO, FileCall::Read, 100},
      {EIO, FileCall::Size, 100},
      {EIO, FileCall::Seek, 156},
      {EINVAL, FileCall::Seek, 156},
      {ESPIPE, FileCall::Seek, 156},
      {EIO, FileCall::Close, 6},
      {ENXIO, FileCall::Read, 152},
      {EINVAL, FileCall::Read, 100},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(testing::Message() << row.Error << " in call " << int(row.Call));
    EXPECT_EQ(DosErrorFromErrno(row.Error, row.Call), row.Code);
  }
}

TEST(LinuxFiles, ReplayLoadReadsTheRecordAndWritesNothing) {
  ScratchDir dir;
  const std::vector<uint8_t> bytes = Records(497);
  Write("QUINDAX.IDE", bytes);
  struct stat before;
  ASSERT_EQ(stat("QUINDAX.IDE", &before), 0);

  ASSERT_TRUE(ReplayLoad(0x1F0));
  EXPECT_EQ(ReplayRecordCount, 497);
  EXPECT_EQ(
      std::vector<uint8_t>(reinterpret_cast<uint8_t*>(&DriveRecord), reinterpret_cast<uint8_t*>(&DriveRecord) + 1651),
      std::vector<uint8_t>(bytes.end() - 1651, bytes.end()));
  EXPECT_FALSE(ReplayLoad(0x1F1));
  EXPECT_EQ(+DriveRecord.BasePort, 0);

  struct stat after;
  ASSERT_EQ(stat("QUINDAX.IDE", &after), 0);
  EXPECT_EQ(Read("QUINDAX.IDE"), bytes);
  // A rewrite with the same bytes would pass the comparison of contents; the time of change would
  // show it.
  EXPECT_EQ(after.st_mtim.tv_sec, before.st_mtim.tv_sec);
  EXPECT_EQ(after.st_mtim.tv_nsec, before.st_mtim.tv_nsec);
  // Every descriptor given back: the next one opened is the lowest free.
  int fd = open("QUINDAX.IDE", O_RDONLY);
  int next = dup(0);
  EXPECT_EQ(next, fd + 1);
  close(next);
  close(fd);
}

TEST(LinuxFiles, ReplayLoadRefusesALargeSparseFileAndAReadOnlyOne) {
  ScratchDir dir;
  struct Row {
    const char* Name;
    uint64_t Size;
    mode_t Mode;
  };
  // 65536 is the first count that does not fit 16 bits. The read-only file has the size of 497
  // whole records, so its mode is the reason to refuse it.
  const Row rows[] = {
      {"65536 records", 65536ull * 1651, 0644},
      // Cut to 32 bits its size would read as 497 whole records.
      {"4 GiB and 497 records", (1ull << 32) + 497 * 1651, 0644},
      {"read-only", 497 * 1651, 0444},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.Name);
    fs::remove("QUINDAX.IDE");
    int fd = open("QUINDAX.IDE", O_CREAT | O_WRONLY, 0644);
    ASSERT_GE(fd, 0);
    ASSERT_EQ(ftruncate(fd, static_cast<off_t>(row.Size)), 0);
    close(fd);
    chmod("QUINDAX.IDE", row.Mode);
    // The file made by ftruncate reads as zeros, so a loaded record would bring in 00h; 5Ah at the
    // end shows that the byte was left alone.
    std::memset(&DriveRecord, 0x5A, sizeof DriveRecord);
    EXPECT_FALSE(ReplayLoad(0x1F0));
    EXPECT_EQ(ReplayRecordCount, 0);
    EXPECT_EQ(DriveRecord.Identify.Bytes[0], 0x5A);
  }
}

// Anything but a regular file is a file that cannot be opened: no drive,
// the record untouched, nothing fatal. (A FIFO would open for reading and
// writing and fail at the seek; a link to /dev/zero would read as a file
// of size 0 that delivers bytes.)
TEST(LinuxFiles, ReplayLoadTakesOnlyARegularFile) {
  ScratchDir dir;
  struct Row {
    const char* name;
    // Returns void, which ASSERT_EQ needs in the FIFO row; a failure there leaves the lambda, not
    // the test.
    void (*make)();
  };
  const Row rows[] = {
      {"a link to /dev/zero", [] { fs::create_symlink("/dev/zero", "QUINDAX.IDE"); }},
      {"a link to /dev/full", [] { fs::create_symlink("/dev/full", "QUINDAX.IDE"); }},
      {"a FIFO", [] { ASSERT_EQ(mkfifo("QUINDAX.IDE", 0644), 0); }},
      {"a folder", [] { fs::create_directory("QUINDAX.IDE"); }},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    fs::remove_all("QUINDAX.IDE");
    row.make();
    FileHandle h = -1;
    EXPECT_EQ(FileOpenReadWrite("QUINDAX.IDE", h), 5);
    std::memset(&DriveRecord, 0x5A, sizeof DriveRecord);
    for (uint16_t selector : {uint16_t{0x1F0}, uint16_t{0x170}, uint16_t{0x100}, uint16_t{0}}) {
      EXPECT_FALSE(ReplayLoad(selector));
      EXPECT_EQ(ReplayRecordCount, 0);
    }
    EXPECT_EQ(DriveRecord.Identify.Bytes[0], 0x5A);
  }
}

// A read the file system fails ends the program with the report. The
// process's own memory as a file (/proc/self/mem, a regular file of size 0)
// fails every read at address 0 with EIO.
TEST(LinuxFiles, AFailingReadEndsTheProgramWithTheReport) {
  ScratchDir dir;
  fs::create_symlink("/proc/self/mem", "QUINDAX.IDE");
  const std::string out = (dir.path() / "screen.txt").string();
  // A child process does the load, so its exit and its terminal stay out of the test process. Code
  // 100 is the one EIO has for a read. The screen goes to a file because the parent has to read it
  // once the child has ended.
  EXPECT_EXIT(
      {
        int fd = open(out.c_str(), O_CREAT | O_WRONLY | O_TRUNC, 0644);
        TerminalAttach(open("/dev/null", O_RDONLY), fd);
        ReplayLoad(0);
      },
      testing::ExitedWithCode(100),
      "");
  std::vector<uint8_t> screen = Read(out);
  EXPECT_EQ(std::string(screen.begin(), screen.end()), "Runtime error 100 at FileRead(QUINDAX.IDE).\r\n");
}

}  // namespace
