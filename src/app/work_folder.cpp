#include "app/work_folder.h"

#include <algorithm>
#include <exception>
#include <string_view>

#include "log/log.h"
#include "sysutil/error.h"
#include "sysutil/path.h"
#include "sysutil/text.h"

namespace ferrix {

namespace fs = std::filesystem;

std::string WorkFolderOf(const std::string& programFolder) {
  return programFolder + "/AutoLoadData";
}

void PrepareWorkFolder(const std::string& workFolder, const std::string& logPath) {
  const fs::path folder = PathFromUtf8(workFolder);
  std::error_code ec;
  if (fs::is_symlink(folder, ec)) throw Error(0, workFolder + " is a symbolic link: not used");
  fs::create_directories(folder);
  for (const auto& [name, kind] : ForeignUploadNames(workFolder)) {
    MsgFileMS("작업 파일 아님, 그대로 둠 ... " + name + " (" + kind + ")", logPath);
  }
}

bool IsUploadFile(const std::string& aFileName) {
  try {
    // The length test comes first because the index and the substr calls below need at least 15
    // characters. "20240131_235959.txt" has exactly 19; the same stamp with only ".gz" has 18 and
    // is refused. Only digits are checked, so 99999999_999999.txt passes too.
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
  // Names that begin with a timestamp come out oldest first, since plain text order is then time
  // order.
  std::ranges::sort(names);
  return names;
}

namespace {

const char kSetAsideSuffix[] = ".damaged";

// What an entry is, as the line about it says; empty for an own file.
std::string ForeignKind(const fs::directory_entry& entry) {
  std::error_code ec;
  // symlink_status looks at the entry itself; status would follow a link and report its target as
  // a regular file.
  const fs::file_type type = entry.symlink_status(ec).type();
  if (ec) return "other";
  if (type == fs::file_type::symlink) return "symbolic link";
  if (type == fs::file_type::directory) return "folder";
  if (type != fs::file_type::regular) return "other";
  const auto links = entry.hard_link_count(ec);
  // An own file has exactly one name. When the count cannot be read the file is treated as a hard
  // link, so doubt leaves it alone.
  return !ec && links == 1 ? "" : "hard link";
}

}  // namespace

bool IsOwnFile(const fs::directory_entry& entry) {
  return ForeignKind(entry).empty();
}

std::vector<std::pair<std::string, std::string>> ForeignUploadNames(const std::string& workFolder) {
  std::error_code ec;
  // Iterating over a folder that does not exist would throw; this way it gives an empty list.
  if (!fs::is_directory(PathFromUtf8(workFolder), ec)) return {};
  std::vector<std::pair<std::string, std::string>> foreign;
  for (const auto& entry : fs::directory_iterator(PathFromUtf8(workFolder))) {
    const std::string name = FileName(entry);
    if (name.starts_with(".") || !IsUploadFile(name)) continue;
    if (std::string kind = ForeignKind(entry); !kind.empty()) {
      foreign.emplace_back(name, std::move(kind));
    }
  }
  std::ranges::sort(foreign);
  return foreign;
}

bool IsPendingScript(const fs::directory_entry& entry) {
  const std::string name = FileName(entry);
  return LowerCase(name).ends_with(".txt") && IsUploadFile(name) && IsOwnFile(entry);
}

bool IsCompressed(const fs::directory_entry& entry) {
  return FileName(entry).ends_with(".gz") && IsOwnFile(entry);
}

bool IsUncompressedScript(const std::string& workFolder, const std::string& name) {
  return !name.ends_with(".gz") && !fs::exists(PathFromUtf8(workFolder + "/" + name + ".gz"));
}

bool IsSetAside(const fs::directory_entry& entry) {
  return FileName(entry).ends_with(kSetAsideSuffix);
}

std::string SetAsideName(const std::string& workFolder, const std::string& name) {
  std::string candidate = name + kSetAsideSuffix;
  std::error_code ec;
  for (int n = 2; fs::exists(PathFromUtf8(workFolder + "/" + candidate), ec); ++n) {
    candidate = name + "." + std::to_string(n) + kSetAsideSuffix;
  }
  return candidate;
}

std::vector<std::string> WaitingFiles(const std::string& workFolder) {
  std::error_code ec;
  if (!fs::is_directory(PathFromUtf8(workFolder), ec)) return {};
  return SortedNames(workFolder, [](const fs::directory_entry& entry) {
    return IsCompressed(entry) || IsPendingScript(entry);
  });
}

}  // namespace ferrix
