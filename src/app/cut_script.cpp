#include "app/cut_script.h"

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <string_view>

#include "log/log.h"

namespace ferrix {
namespace {

constexpr std::string_view kScriptEnd = "# END #\r\n";
constexpr off_t kBlock = 1 << 16;

[[noreturn]] void Fail(const std::string& what, const std::string& path) {
  throw Error(errno, what + " " + path + ": " + std::strerror(errno));
}

class OpenFile {
 public:
  explicit OpenFile(const std::string& path) : fd_(open(path.c_str(), O_RDWR | O_CLOEXEC)) {
    if (fd_ < 0) Fail("open", path);
  }
  ~OpenFile() { close(fd_); }
  OpenFile(const OpenFile&) = delete;
  OpenFile& operator=(const OpenFile&) = delete;
  int fd() const { return fd_; }

 private:
  int fd_;
};

std::string ReadAt(int fd, off_t offset, off_t length, const std::string& path) {
  std::string bytes(static_cast<size_t>(length), '\0');
  if (pread(fd, bytes.data(), bytes.size(), offset) != length) Fail("read", path);
  return bytes;
}

// The offset just past the last CR LF of the file; 0 when it has none. Blocks
// are read from the end, each with one byte of the next, so that a CR LF
// across two blocks is found.
off_t AfterLastLineEnd(int fd, off_t size, const std::string& path) {
  for (off_t end = size; end > 0;) {
    const off_t start = std::max<off_t>(0, end - kBlock);
    const std::string block = ReadAt(fd, start, std::min(size, end + 1) - start, path);
    const size_t found = block.rfind("\r\n");
    if (found != std::string::npos) return start + static_cast<off_t>(found) + 2;
    end = start;
  }
  return 0;
}

}  // namespace

bool CloseCutScript(const std::string& path) {
  const OpenFile file(path);
  const off_t size = lseek(file.fd(), 0, SEEK_END);
  if (size < 0) Fail("seek", path);
  const off_t endLength = static_cast<off_t>(kScriptEnd.size());
  if (size >= endLength && ReadAt(file.fd(), size - endLength, endLength, path) == kScriptEnd) {
    return false;
  }
  const off_t keep = AfterLastLineEnd(file.fd(), size, path);
  if (ftruncate(file.fd(), keep) != 0) Fail("truncate", path);
  const ssize_t written = pwrite(file.fd(), kScriptEnd.data(), kScriptEnd.size(), keep);
  if (written != endLength) {
    if (written >= 0) errno = ENOSPC;  // a short write: no room for the rest
    Fail("append the end line to", path);
  }
  return true;
}

}  // namespace ferrix
