// A fresh folder in the system's temporary folder for one test, removed
// afterwards. Paths are UTF-8, as the program's own.
#pragma once

#include <string>
#include <vector>

namespace ferrix::test {

class TempFolder {
 public:
  TempFolder();
  ~TempFolder();
  TempFolder(const TempFolder&) = delete;
  TempFolder& operator=(const TempFolder&) = delete;

  const std::string& path() const { return path_; }
  std::string operator/(const std::string& name) const { return path_ + "/" + name; }

 private:
  std::string path_;
};

std::string ReadFile(const std::string& path);
void WriteFile(const std::string& path, const std::string& bytes);
// The names in folder, sorted; none when it is no folder.
std::vector<std::string> NamesIn(const std::string& folder);

}  // namespace ferrix::test
