/*
 * Reads drive database files whole and reports a single problem at most. A named file replaces the
 * standard places; otherwise the local file comes first, then the updated one, and the package's
 * file is tried only when the updated one is absent. A failure stops the search but keeps the
 * files already read.
 */
#include "platform/drive_database_files.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "platform/outside_text.h"
#include "platform/read_to_end.h"

namespace {

enum class Read { Done, Absent, Failed };

std::string Failure(const std::string& path, int err) {
  std::string what = "cannot read the drive database " + QuotedText(path) + ": " + std::strerror(err);
  if (err == EACCES) return what + "; check the file's permissions";
  if (err == ENOENT || err == ENOTDIR) return what + "; check the name";
  return what;
}

std::string TooLarge(const std::string& path) {
  return "the drive database " + QuotedText(path) + " is larger than " + std::to_string(DriveDatabaseMaxBytes >> 20) +
         " MB, which no drivedb.h is";
}

// One file whole. A file that is not there is Absent unless it must be.
Read ReadOne(const std::string& path, const std::string& shownPath, bool mustExist, DriveDatabaseTexts& texts) {
  // O_NONBLOCK: a named pipe in the file's place must not wait for a writer.
  const int fd = open(path.c_str(), O_RDONLY | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
  if (fd < 0) {
    // errno is saved at once, because building the message may change it.
    const int err = errno;
    if (!mustExist && (err == ENOENT || err == ENOTDIR)) return Read::Absent;
    texts.Problem = Failure(shownPath, err);
    return Read::Failed;
  }
  // The file is recorded under the shown path, which for the standard places leaves out the root.
  DriveDatabaseText file{shownPath, {}};
  struct stat st {};
  int err = 0;
  if (fstat(fd, &st) != 0) {
    err = errno;
  } else if (!S_ISREG(st.st_mode)) {
    // err stays 0 here, so the message is not overwritten by Failure after the close.
    texts.Problem = "the drive database " + QuotedText(shownPath) + " is not a regular file; give a drivedb.h file";
  } else if (static_cast<unsigned long long>(st.st_size) > DriveDatabaseMaxBytes) {
    texts.Problem = TooLarge(shownPath);
  } else {
    err = ReadToEnd(fd, file.Text, DriveDatabaseMaxBytes);
    // The file may have grown since fstat, so the size of the text actually read is checked too.
    if (err == 0 && file.Text.size() > DriveDatabaseMaxBytes) texts.Problem = TooLarge(shownPath);
  }
  close(fd);
  if (err != 0) texts.Problem = Failure(shownPath, err);
  // This test relies on Problem being empty on entry, which holds because the caller makes no
  // further read after a failure.
  if (!texts.Problem.empty()) return Read::Failed;
  texts.Files.push_back(std::move(file));
  return Read::Done;
}

}  // namespace

DriveDatabaseTexts ReadDriveDatabaseFiles(const std::string& namedFile, const std::string& root) {
  DriveDatabaseTexts texts;
  if (!namedFile.empty()) {
    ReadOne(namedFile, namedFile, true, texts);
    return texts;
  }
  if (ReadOne(root + DriveDatabaseLocalPath, DriveDatabaseLocalPath, false, texts) == Read::Failed) return texts;
  // Done and Failed both end the search here.
  if (ReadOne(root + DriveDatabaseUpdatedPath, DriveDatabaseUpdatedPath, false, texts) != Read::Absent) return texts;
  ReadOne(root + DriveDatabasePackagePath, DriveDatabasePackagePath, false, texts);
  return texts;
}
