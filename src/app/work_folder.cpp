#include "app/work_folder.h"

#include <algorithm>
#include <exception>
#include <string_view>

#include "log/log.h"
#include "sysutil/path.h"
#include "sysutil/text.h"

namespace ferrix {

namespace fs = std::filesystem;

bool IsUploadFile(const std::string& aFileName) {
  try {
    if (aFileName.size() < 19) return false;
    const std::string lower = LowerCase(aFileName);
    if (!lower.ends_with(".txt") && !lower.ends_with(".gz")) return false;
    if (aFileName[8] != '_') return false;
    return AllDigits(std::string_view(aFileName).substr(0, 8)) &&
           AllDigits(std::string_view(aFileName).substr(9, 6));
  } catch (const std::exception& e) {
    ReportStandard("frmFerrix", "IsUploadFile", "(aFileName:=" + aFileName + ")", {0, 0, e.what()});
    return false;
  }
}

std::string FileName(const fs::directory_entry& entry) {
  return Utf8FromPath(entry.path().filename());
}

std::vector<std::string> SortedNames(const std::string& folder,
                                     bool (*wanted)(const fs::directory_entry&)) {
  std::vector<std::string> names;
  for (const auto& entry : fs::directory_iterator(PathFromUtf8(folder))) {
    const std::string name = FileName(entry);
    if (!name.starts_with(".") && wanted(entry)) names.push_back(name);
  }
  std::ranges::sort(names);
  return names;
}

bool IsPendingScript(const fs::directory_entry& entry) {
  const std::string name = FileName(entry);
  return entry.is_regular_file() && LowerCase(name).ends_with(".txt") && IsUploadFile(name);
}

bool IsCompressed(const fs::directory_entry& entry) {
  return FileName(entry).ends_with(".gz");
}

std::vector<std::string> WaitingFiles(const std::string& workFolder) {
  std::error_code ec;
  if (!fs::is_directory(PathFromUtf8(workFolder), ec)) return {};
  return SortedNames(workFolder, [](const fs::directory_entry& entry) {
    return IsCompressed(entry) || IsPendingScript(entry);
  });
}

}  // namespace ferrix
