// smartmontools' drive database files read in smartctl's order, from a
// folder that stands for the root of the file system.
#include <gtest/gtest.h>
#include <stdlib.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "platform/drive_database_files.h"

namespace fs = std::filesystem;

namespace {

// Stands in for "/" during one test: Put lays files out below a fresh temporary folder, and Root
// goes to ReadDriveDatabaseFiles as its second argument. The object owns the folder, and its
// destructor deletes the whole tree.
class FakeRoot {
 public:
  FakeRoot() {
    char pattern[] = "/tmp/kestrow-drivedb-XXXXXX";
    // mkdtemp overwrites the X's in place, so the pattern has to be a writable array, not a
    // pointer to a literal.
    root_ = mkdtemp(pattern);
  }
  ~FakeRoot() { fs::remove_all(root_); }
  std::string Root() const { return root_.string(); }
  std::string Put(const std::string& path, const std::string& text) const {
    // The leading slash has to go: joining root_ with an absolute path would yield that path
    // alone, and the file would land in the real file system.
    const fs::path file = root_ / path.substr(1);
    fs::create_directories(file.parent_path());
    // The unnamed stream closes at the end of this statement, so the text is on disk before the
    // path is returned. Empty text still creates the file.
    std::ofstream(file) << text;
    return file.string();
  }

 private:
  fs::path root_;
};

// Each file read, as "PATH=TEXT".
std::vector<std::string> Read(const DriveDatabaseTexts& texts) {
  std::vector<std::string> out;
  for (const DriveDatabaseText& f : texts.Files) out.push_back(f.Path + "=" + f.Text);
  return out;
}

}  // namespace

TEST(DriveDatabaseFiles, SmartctlsOrder) {
  // Expected paths carry no root prefix: files from the usual places are reported under their
  // plain path, wherever the root lies.
  const std::string local = std::string(DriveDatabaseLocalPath) + "=local";
  const std::string updated = std::string(DriveDatabaseUpdatedPath) + "=updated";
  const std::string package = std::string(DriveDatabasePackagePath) + "=package";
  const struct {
    const char* Name;
    bool Local, Updated, Package;
    std::vector<std::string> Files;
  } cases[] = {
      {"no file", false, false, false, {}},
      {"the package's", false, false, true, {package}},
      {"the updated file instead of the package's", false, true, true, {updated}},
      {"the local additions first", true, false, true, {local, package}},
      {"all three", true, true, true, {local, updated}},
      {"the local additions alone", true, false, false, {local}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Name);
    FakeRoot root;
    if (c.Local) root.Put(DriveDatabaseLocalPath, "local");
    if (c.Updated) root.Put(DriveDatabaseUpdatedPath, "updated");
    if (c.Package) root.Put(DriveDatabasePackagePath, "package");
    const DriveDatabaseTexts texts = ReadDriveDatabaseFiles("", root.Root());
    EXPECT_EQ(texts.Problem, "");
    EXPECT_EQ(Read(texts), c.Files);
  }
}

// A file named alone replaces the usual places, and must be there.
TEST(DriveDatabaseFiles, ANamedFileAlone) {
  FakeRoot root;
  root.Put(DriveDatabaseLocalPath, "local");
  root.Put(DriveDatabasePackagePath, "package");
  const std::string named = root.Put("/home/me/my drivedb.h", "mine");
  // A named file is opened and reported by its full path; the root is not put in front of it.
  DriveDatabaseTexts texts = ReadDriveDatabaseFiles(named, root.Root());
  EXPECT_EQ(texts.Problem, "");
  EXPECT_EQ(Read(texts), std::vector<std::string>{named + "=mine"});

  // The raw Esc byte in the name has to come back in the message as the four characters \x1b.
  texts = ReadDriveDatabaseFiles(root.Root() + "/no\x1b[2Jsuch.h", root.Root());
  EXPECT_EQ(texts.Problem,
            "cannot read the drive database \"" + root.Root() +
                "/no\\x1b[2Jsuch.h\": No such file or directory; check the name");
  EXPECT_TRUE(texts.Files.empty());
}

// A file in a usual place that is there but cannot be read stops the
// reading; those before it stay.
TEST(DriveDatabaseFiles, AFileThatCannotBeRead) {
  FakeRoot root;
  root.Put(DriveDatabaseLocalPath, "local");
  // A folder at the updated path exists without being a regular file. The package's file behind it
  // must not be used as a fallback.
  fs::create_directories(root.Root() + DriveDatabaseUpdatedPath);
  root.Put(DriveDatabasePackagePath, "package");
  DriveDatabaseTexts texts = ReadDriveDatabaseFiles("", root.Root());
  EXPECT_EQ(texts.Problem,
            "the drive database \"/var/lib/smartmontools/drivedb/drivedb.h\" is not a regular file; give a drivedb.h "
            "file");
  EXPECT_EQ(Read(texts), std::vector<std::string>{std::string(DriveDatabaseLocalPath) + "=local"});

  FakeRoot big;
  const std::string named = big.Put("/big.h", "");
  // Growing an empty file gives a size one byte past the limit without writing the contents.
  fs::resize_file(named, DriveDatabaseMaxBytes + 1);
  texts = ReadDriveDatabaseFiles(named);
  EXPECT_EQ(texts.Problem, "the drive database \"" + named + "\" is larger than 16 MB, which no drivedb.h is");
}
