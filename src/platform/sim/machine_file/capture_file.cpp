#include "platform/sim/machine_file/capture_file.h"

#include <cerrno>
#include <cstring>
#include <fstream>
#include <iterator>

bool ReadCaptureFile(const std::string& path, std::vector<DriveRecordLayout>& records, std::string& error) {
  std::ifstream in(path, std::ios::binary);
  if (!in) {
    error = std::string("cannot open the capture file: ") + std::strerror(errno) + "; check the name";
    return false;
  }
  const std::vector<char> bytes{std::istreambuf_iterator<char>(in), {}};
  if (in.bad()) {
    error = "cannot read the capture file";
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
