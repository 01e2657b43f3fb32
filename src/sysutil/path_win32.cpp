#include "sysutil/path.h"

#include "sysutil/wide_win32.h"

namespace ferrix {

// The standard library's own conversion throws on bytes that are not UTF-8
// and on names with a lone surrogate; these give U+FFFD in their place.
std::filesystem::path PathFromUtf8(const std::string& utf8) {
  return std::filesystem::path(Wide(utf8));
}

std::string Utf8FromPath(const std::filesystem::path& path) {
  return Utf8(path.native());
}

}  // namespace ferrix
