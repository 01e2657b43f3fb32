#include "transfer/ftp_settings.h"

#include <cerrno>
#include <cstdint>
#include <cstring>

#include "app/ini_accessor.h"
#include "app/run_context.h"
#include "db/convert.h"
#include "log/log.h"
#include "sysutil/file.h"
#include "transfer/upload_common.h"

namespace ferrix {
namespace {

const char kSection[] = "FTP";
const int32_t kLongestTimeout = 24 * 60 * 60;

// Why ftp.ini cannot be used, or nullopt when it can.
std::optional<std::string> Refusal(const std::string& path) {
  bool ownerOnly = false;
  if (const int error = IsOwnerOnly(path, ownerOnly)) {
    if (error == ENOENT) return "FTP 설정 파일 없음 ... " + path;
    return "FTP 설정 파일을 읽을 수 없음 ... " + path + " (" + std::strerror(error) + ")";
  }
  // The file holds a password: nobody but its owner may read it.
  if (!ownerOnly) return "FTP 설정 파일 권한 오류 ... " + path + " (chmod 600)";
  return std::nullopt;
}

// Reads the keys of section "FTP" from the current settings file and notes
// the first one whose value cannot be used.
class SectionReader {
 public:
  std::string Text(const char* key) { return Ini().ReadValue(kSection, key, Value("")).Text(); }

  std::string RequiredText(const char* key) {
    std::string text = Text(key);
    if (text.empty()) Reject(key);
    return text;
  }

  // A whole number in [low, high]; an empty or missing value gives defaultValue.
  int32_t Number(const char* key, int32_t defaultValue, int32_t low, int32_t high) {
    const Value value = Ini().ReadValue(kSection, key, Value(""));
    if (value.Text().empty()) return defaultValue;
    const int32_t number = ToLng(value);
    if (number < low || number > high) Reject(key);
    return number;
  }

  const std::string& rejectedKey() const { return rejectedKey_; }

 private:
  void Reject(const char* key) {
    if (rejectedKey_.empty()) rejectedKey_ = key;
  }

  std::string rejectedKey_;
};

}  // namespace

std::string FtpIniPath() {
  return Ctx().ProgramFolder + "/ftp.ini";
}

std::optional<FtpSettings> ReadFtpSettings() {
  const std::string path = FtpIniPath();
  if (const auto refusal = Refusal(path)) {
    MsgFileMS(*refusal, Ctx().LogPath);
    return std::nullopt;
  }
  FtpSettings settings;
  SectionReader reader;
  {
    IniFileScope ftpIni(path);
    settings.Server = reader.RequiredText("Server");
    settings.Port = reader.Number("Port", 21, 1, 65535);
    settings.User = reader.RequiredText("User");
    settings.Password = reader.Text("Password");
    settings.Secure = reader.Number("Secure", 0, 0, 1) == 1;
    settings.Timeouts.connectSeconds = reader.Number("ConnectTimeout", 20, 1, kLongestTimeout);
    settings.Timeouts.responseSeconds = reader.Number("ResponseTimeout", 60, 1, kLongestTimeout);
    settings.Timeouts.stallSeconds = reader.Number("StallTimeout", 60, 1, kLongestTimeout);
    settings.Timeouts.minSendRate = reader.Number("MinSendRate", 8192, 1, INT32_MAX);
  }
  if (!reader.rejectedKey().empty()) {
    MsgFileMS("FTP 설정 값 오류 ... " + path + " [FTP] " + reader.rejectedKey(), Ctx().LogPath);
    return std::nullopt;
  }
  return settings;
}

}  // namespace ferrix
