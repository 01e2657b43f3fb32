#include "sysutil/path.h"

namespace ferrix {

// A POSIX name is bytes: they go through as they are, valid UTF-8 or not.
std::filesystem::path PathFromUtf8(const std::string& utf8) {
  return std::filesystem::path(utf8);
}

std::string Utf8FromPath(const std::filesystem::path& path) {
  return path.native();
}

}  // namespace ferrix
