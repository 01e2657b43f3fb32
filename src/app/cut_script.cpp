#include "app/cut_script.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <string_view>

#include "log/log.h"
#include "sysutil/file.h"

namespace ferrix {
namespace {

constexpr std::string_view kScriptEnd = "# END #\r\n";
constexpr int64_t kBlock = 1 << 16;

// Raises the failure of what was done to path; no failure, no raise.
void Check(int error, const std::string& what, const std::string& path) {
  if (error != 0) throw Error(error, what + " " + path + ": " + std::strerror(error));
}

class OpenFile {
 public:
  explicit OpenFile(const std::string& path) {
    Check(OpenForUpdate(path, descriptor_), "open", path);
  }
  ~OpenFile() { CloseFile(descriptor_); }
  OpenFile(const OpenFile&) = delete;
  OpenFile& operator=(const OpenFile&) = delete;
  int descriptor() const { return descriptor_; }

 private:
  int descriptor_ = -1;
};

std::string ReadBlock(int descriptor, int64_t offset, int64_t length, const std::string& path) {
  std::string bytes;
  Check(ReadAt(descriptor, offset, static_cast<size_t>(length), bytes), "read", path);
  return bytes;
}

// The offset just past the last CR LF of the file; 0 when it has none. Blocks
// are read from the end, each with one byte of the next, so that a CR LF
// across two blocks is found.
int64_t AfterLastLineEnd(int descriptor, int64_t size, const std::string& path) {
  for (int64_t end = size; end > 0;) {
    const int64_t start = std::max<int64_t>(0, end - kBlock);
    const std::string block = ReadBlock(descriptor, start, std::min(size, end + 1) - start, path);
    const size_t found = block.rfind("\r\n");
    if (found != std::string::npos) return start + static_cast<int64_t>(found) + 2;
    end = start;
  }
  return 0;
}

}  // namespace

bool CloseCutScript(const std::string& path) {
  const OpenFile file(path);
  const int64_t size = FileSize(file.descriptor());
  if (size < 0) Check(errno, "seek", path);
  const auto endLength = static_cast<int64_t>(kScriptEnd.size());
  if (size >= endLength &&
      ReadBlock(file.descriptor(), size - endLength, endLength, path) == kScriptEnd) {
    return false;
  }
  const int64_t keep = AfterLastLineEnd(file.descriptor(), size, path);
  Check(TruncateFile(file.descriptor(), keep), "truncate", path);
  Check(WriteAt(file.descriptor(), keep, kScriptEnd), "append the end line to", path);
  return true;
}

}  // namespace ferrix
