/*
 * Turns the LogKeepDays setting into a cut-off date and removes the logs of the program folder
 * whose names carry an earlier one. DeleteOldLogs reads the setting through LogKeepDays, lets
 * LogsBefore collect the names that LogFileDate can date, then removes them one by one. Age is
 * judged by the name, not by the file's timestamps. Errors while listing or removing become lines
 * in the run log and do not stop the run.
 */
#include "app/log_retention.h"

#include <filesystem>
#include <string_view>
#include <vector>

#include "app/ini_accessor.h"
#include "export/script_procedure.h"
#include "log/log.h"
#include "sysutil/path.h"
#include "sysutil/text.h"

namespace ferrix {
namespace {

namespace fs = std::filesystem;

constexpr int kDefaultKeepDays = 90;
// The limit gives at most 99999, so std::stoi in LogKeepDays cannot overflow an int.
constexpr size_t kLongestKeepDays = 5;  // digits: some 270 years
const char kLine[] = "Ferrix.exe ... OLD LOGS ";

// Reads eight digits as YYYYMMDD and six as yyMMdd in the 2000s: 240105 becomes 2024-01-05. Month
// and day are the last four digits in both forms.
std::optional<DateTime> DateOfDigits(std::string_view digits) {
  if (!AllDigits(digits)) return std::nullopt;
  const std::string year = digits.size() == 8 ? std::string(digits.substr(0, 4))
                                              : "20" + std::string(digits.substr(0, 2));
  const std::string_view rest = digits.substr(digits.size() - 4);
  return DateTime::Parse(year + "-" + std::string(rest.substr(0, 2)) + "-" +
                         std::string(rest.substr(2)));
}

// The names are gathered before anything is removed, because it is unspecified whether a
// directory_iterator notices changes made during its walk. A folder that cannot be opened throws,
// which DeleteOldLogs catches.
std::vector<std::string> LogsBefore(const std::string& folder, const DateTime& firstKept) {
  std::vector<std::string> names;
  for (const auto& entry : fs::directory_iterator(PathFromUtf8(folder))) {
    const std::string name = Utf8FromPath(entry.path().filename());
    const std::optional<DateTime> date = LogFileDate(name);
    if (date && *date < firstKept && entry.is_regular_file()) names.push_back(name);
  }
  return names;
}

}  // namespace

std::optional<int> LogKeepDays(const std::string& configIniPath, std::string& text) {
  text = IniAccessor(configIniPath).ReadValue("Log", "LogKeepDays", Value("")).Text();
  // A missing entry and an empty one both come here and mean the default.
  if (text.empty()) return kDefaultKeepDays;
  if (AllDigits(text) && text.size() <= kLongestKeepDays) return std::stoi(text);
  return std::nullopt;
}

std::optional<DateTime> LogFileDate(const std::string& name) {
  for (const std::string_view end : {"U.log", "INet.log"}) {
    // The exact length leaves no room for other text: 20240105U.log passes, x20240105U.log does
    // not.
    if (name.size() == 8 + end.size() && name.ends_with(end)) {
      return DateOfDigits(std::string_view(name).substr(0, 8));
    }
  }
  if (name.size() == 10 && name.ends_with(".log")) {
    return DateOfDigits(std::string_view(name).substr(0, 6));
  }
  return std::nullopt;
}

void DeleteOldLogs(const RunContext& ctx) {
  std::string setting;
  const std::optional<int> keepDays = LogKeepDays(ctx.ConfigIniPath, setting);
  if (!keepDays) {
    MsgFile(kLine + std::string("kept: LogKeepDays ") + setting + " is no number of days",
            ctx.LogPath);
    return;
  }
  if (*keepDays == 0) return;
  // With 90 days on 2024-04-10 this is 2024-01-11; a log of that very day stays, since LogsBefore
  // takes strictly earlier dates.
  const DateTime firstKept = NowDateTime().DateOnly().AddDays(-*keepDays);
  int deleted = 0;
  try {
    for (const std::string& name : LogsBefore(ctx.ProgramFolder, firstKept)) {
      std::error_code ec;
      // A file that is already gone gives false with no error, so it is neither counted nor
      // logged.
      if (fs::remove(PathFromUtf8(ctx.ProgramFolder + "/" + name), ec)) {
        ++deleted;
      } else if (ec) {
        MsgFile(kLine + std::string("not deleted ") + name + " (" + ec.message() + ")",
                ctx.LogPath);
      }
    }
  } catch (const std::exception& e) {
    MsgFile(kLine + std::string("not listed ") + ctx.ProgramFolder + " (" + e.what() + ")",
            ctx.LogPath);
  }
  if (deleted > 0) {
    MsgFile(kLine + std::string("deleted ") + std::to_string(deleted) + ", dated before " +
                firstKept.Text() + " (LogKeepDays " + std::to_string(*keepDays) + ")",
            ctx.LogPath);
  }
}

}  // namespace ferrix
