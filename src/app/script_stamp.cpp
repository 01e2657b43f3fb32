/*
 * Works out the next script stamp from the wall clock, the value kept in MJob.ini and the names in
 * AutoLoadData. NextScriptStamp takes the later of the last two from NewestScriptStamp and steps
 * past it when the clock is not ahead. StoreScriptStamp writes the entry that StoredStamp reads
 * back. Stamps are digits of fixed width, so comparing them as strings orders them by time, and an
 * empty string sorts before them.
 */
#include "app/script_stamp.h"

#include <algorithm>
#include <filesystem>
#include <optional>
#include <string_view>

#include "app/ini_accessor.h"
#include "db/value.h"
#include "sysutil/path.h"
#include "sysutil/text.h"

namespace ferrix {
namespace {

namespace fs = std::filesystem;

constexpr size_t kStampLength = 15;
const char kStampFormat[] = "yyyyMMdd_hhnnss";

std::string MJobIni(const std::string& programFolder) {
  return programFolder + "/MJob.ini";
}

// The length is tested first so that text[8] exists.
bool IsStamp(std::string_view text) {
  return text.size() == kStampLength && text[8] == '_' && AllDigits(text.substr(0, 8)) &&
         AllDigits(text.substr(9));
}

std::optional<DateTime> StampTime(const std::string& stamp) {
  if (!IsStamp(stamp)) return std::nullopt;
  const auto number = [&](size_t at, size_t width) { return std::stoi(stamp.substr(at, width)); };
  return DateTime::FromParts(number(0, 4), number(4, 2), number(6, 2), number(9, 2),
                             number(11, 2), number(13, 2));
}

// The newest stamp that begins a name in the work folder, set-aside and
// hidden files included.
std::string NewestInWorkFolder(const std::string& programFolder) {
  std::string newest;
  std::error_code ec;
  // The error_code forms keep a missing or unreadable folder from throwing; the loop ends and the
  // newest stamp found so far counts.
  for (fs::directory_iterator it(PathFromUtf8(programFolder + "/AutoLoadData"), ec), end;
       !ec && it != end; it.increment(ec)) {
    std::string name = Utf8FromPath(it->path().filename());
    // Without its dot, .20240105_093000_x yields the stamp 20240105_093000.
    if (name.starts_with('.')) name.erase(0, 1);
    const std::string stamp = name.substr(0, kStampLength);
    if (IsStamp(stamp)) newest = std::max(newest, stamp);
  }
  return newest;
}

std::string StoredStamp(const std::string& programFolder) {
  try {
    const std::string stored =
        IniAccessor(MJobIni(programFolder)).ReadValue("UPLOAD", "LastStamp", Value("")).Text();
    // Text of another form counts as no stamp; a stray letter would otherwise sort above the
    // digits and win the comparison in NewestScriptStamp.
    return IsStamp(stored) ? stored : "";
  } catch (const std::exception&) {
    return "";
  }
}

}  // namespace

std::string ScriptStampOf(const std::string& scriptPath) {
  // Without a slash, rfind gives npos and adding 1 wraps to 0, so a bare file name works too.
  return scriptPath.substr(scriptPath.rfind('/') + 1, kStampLength);
}

std::string NewestScriptStamp(const std::string& programFolder) {
  return std::max(StoredStamp(programFolder), NewestInWorkFolder(programFolder));
}

ScriptStamp NextScriptStamp(const std::string& programFolder, const LocalTime& now) {
  ScriptStamp stamp;
  stamp.text = DateTime::FromParts(now.year, now.month, now.day, now.hour, now.minute, now.second)
                   .Format(kStampFormat);
  stamp.newest = NewestScriptStamp(programFolder);
  if (stamp.text > stamp.newest) return stamp;
  stamp.clockBehind = true;
  // StampTime has a value here: newest is not earlier than stamp.text, so it is not empty, and
  // both its sources pass on nothing that fails IsStamp.
  const DateTime newest = *StampTime(stamp.newest);
  const int32_t second = newest.seconds + 1;
  // Carries into the next day: after 20240105_235959, second is 86400, which gives
  // 20240106_000000.
  stamp.text = DateTime{newest.days + second / 86400, second % 86400}.Format(kStampFormat);
  return stamp;
}

void StoreScriptStamp(const std::string& programFolder, const std::string& stamp) {
  try {
    IniAccessor(MJobIni(programFolder)).WriteValue("UPLOAD", "LastStamp", Value(stamp));
  } catch (const std::exception&) {
  }
}

}  // namespace ferrix
