#include "platform/sim/machine_file/capture_file.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <string>

#include "platform/read_to_end.h"

namespace {

// A record count is 16 bits: no capture holds more.
constexpr uintmax_t MostRecords = 65535;

// The file at path into bytes, up to one byte more than limit: a file of
// /proc may say it is empty and give without end. A read that fails after
// the open (a failing disk's EIO) is an error like an open that fails.
bool ReadUpTo(const std::string& path, size_t limit, std::string& bytes, std::string& error) {
  const int fd = open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) {
    error = std::string("cannot open the capture file: ") + std::strerror(errno) + "; check the name";
    return false;
  }
  const int err = ReadToEnd(fd, bytes, limit);
  close(fd);
  if (err != 0) {
    error = std::string("cannot read the capture file: ") + std::strerror(err);
    return false;
  }
  return true;
}

}  // namespace

bool ReadCaptureFile(const std::string& path, std::vector<DriveRecordLayout>& records, std::string& error) {
  // A device or a pipe could be read for ever (or block the open): only a
  // file is taken, and only as long as a capture can be.
  std::error_code ec;
  const std::filesystem::file_status status = std::filesystem::status(path, ec);
  if (std::filesystem::exists(status) && !std::filesystem::is_regular_file(status)) {
    error = "this is not a file but a folder, a device or a pipe; give a capture file";
    return false;
  }
  if (std::filesystem::exists(status)) {
    const uintmax_t size = std::filesystem::file_size(path, ec);
    if (!ec && size > MostRecords * DriveRecordBytes) {
      error = "the capture file is " + std::to_string(size) + " bytes long, more than the " +
              std::to_string(MostRecords) + " records a capture holds";
      return false;
    }
  }
  std::string bytes;
  if (!ReadUpTo(path, MostRecords * DriveRecordBytes, bytes, error)) return false;
  if (bytes.size() > MostRecords * DriveRecordBytes) {
    error = "the capture file is longer than the " + std::to_string(MostRecords) + " records a capture holds";
    return false;
  }
  if (bytes.size() % DriveRecordBytes != 0) {
    error = "the capture file is " + std::to_string(bytes.size()) + " bytes long, not a whole number of " +
            std::to_string(DriveRecordBytes) + "-byte drive records; give a file that kestrow-capture wrote";
    return false;
  }
  records.resize(bytes.size() / DriveRecordBytes);
  if (!bytes.empty()) std::memcpy(records.data(), bytes.data(), bytes.size());
  return true;
}

std::string CaptureRecordsText(size_t count) { return std::to_string(count) + (count == 1 ? " record" : " records"); }
