#include "sysutil/path.h"

namespace ferrix {

// char8_t text is UTF-8 on every system: the path converts it to the
// system's own form (UTF-16 on Windows) and back.
std::filesystem::path PathFromUtf8(const std::string& utf8) {
  return std::filesystem::path(std::u8string(utf8.begin(), utf8.end()));
}

std::string Utf8FromPath(const std::filesystem::path& path) {
  const std::u8string utf8 = path.u8string();
  return std::string(utf8.begin(), utf8.end());
}

}  // namespace ferrix
