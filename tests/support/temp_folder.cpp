#include "support/temp_folder.h"

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <random>

#include "sysutil/path.h"

namespace ferrix::test {

// A random name that nothing uses yet; create_directory tells whether the
// name was free, as mkdtemp would.
TempFolder::TempFolder() {
  const std::filesystem::path base = std::filesystem::temp_directory_path();
  std::random_device random;
  std::filesystem::path candidate;
  do {
    candidate = base / ("ferrix-test-" + std::to_string(random()));
  } while (!std::filesystem::create_directory(candidate));
  std::filesystem::permissions(candidate, std::filesystem::perms::owner_all);
  path_ = Utf8FromPath(candidate);
}

TempFolder::~TempFolder() {
  std::error_code ec;
  std::filesystem::remove_all(PathFromUtf8(path_), ec);
}

std::string ReadFile(const std::string& path) {
  std::ifstream in(PathFromUtf8(path), std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

void WriteFile(const std::string& path, const std::string& bytes) {
  std::ofstream out(PathFromUtf8(path), std::ios::binary | std::ios::trunc);
  out << bytes;
}

std::vector<std::string> NamesIn(const std::string& folder) {
  std::vector<std::string> names;
  std::error_code ec;
  if (!std::filesystem::is_directory(PathFromUtf8(folder), ec)) return names;
  for (const auto& entry : std::filesystem::directory_iterator(PathFromUtf8(folder))) {
    names.push_back(Utf8FromPath(entry.path().filename()));
  }
  std::ranges::sort(names);
  return names;
}

}  // namespace ferrix::test
