/*
 * Turns section "FTP" of ftp.ini into a settings object, or into one line of text that says why it
 * cannot be used. The access check on the file comes first, and no key is read when it fails. The
 * keys are then read one after another, and a bad one is only noted; the note is looked at once,
 * at the end. Copying accepted settings into an FTP control is a separate step.
 */
#include "transfer/ftp_settings.h"

#include <cerrno>
#include <cstdint>
#include <cstring>

#include "db/convert.h"
#include "log/log.h"
#include "sysutil/file.h"

namespace ferrix {
namespace {

// 86400 seconds, one day: the upper limit of the three timeouts.
const int32_t kLongestTimeout = 24 * 60 * 60;

// Why ftp.ini cannot be used, or nullopt when it can.
std::optional<std::string> Refusal(const std::string& path) {
  bool ownerOnly = false;
  // A nonzero result is an errno value, so ownerOnly is looked at only after this branch.
  if (const int error = IsOwnerOnly(path, ownerOnly)) {
    if (error == ENOENT) return "FTP 설정 파일 없음 ... " + path;
    return "FTP 설정 파일을 읽을 수 없음 ... " + path + " (" + std::strerror(error) + ")";
  }
  // The file holds a password: nobody but its owner may read it.
  if (!ownerOnly) return "FTP 설정 파일 권한 오류 ... " + path + " (chmod 600)";
  return std::nullopt;
}

// Reads the keys of ftp.ini and notes the first one whose value cannot be used.
class SectionReader {
 public:
  explicit SectionReader(const FtpIniSource& ftpIni) : ftpIni_(ftpIni) {}

  std::string Text(const char* key) const { return ftpIni_.KeyText(key); }

  // An empty value is noted, not raised, so check rejectedKey() before using the text.
  std::string RequiredText(const char* key) {
    std::string text = Text(key);
    if (text.empty()) Reject(key);
    return text;
  }

  // A whole number in [low, high]; an empty or missing value gives defaultValue.
  int32_t Number(const char* key, int32_t defaultValue, int32_t low, int32_t high) {
    const std::string text = Text(key);
    if (text.empty()) return defaultValue;
    const int32_t number = ToLng(Value(text));
    // An out-of-range number is still returned: Port=70000 gives 70000 and notes "Port", and
    // CheckFtpSettings then drops the whole object.
    if (number < low || number > high) Reject(key);
    return number;
  }

  const std::string& rejectedKey() const { return rejectedKey_; }

 private:
  void Reject(const char* key) {
    // The first bad key stays: with Server empty and Port=0 the refusal names Server.
    if (rejectedKey_.empty()) rejectedKey_ = key;
  }

  const FtpIniSource& ftpIni_;
  std::string rejectedKey_;
};

}  // namespace

std::optional<FtpSettings> ReadFtpSettings(const FtpIniSource& ftpIni, const std::string& logPath) {
  std::string refusal;
  std::optional<FtpSettings> settings = CheckFtpSettings(ftpIni, refusal);
  if (!settings) MsgFileMS(refusal, logPath);
  return settings;
}

std::optional<FtpSettings> CheckFtpSettings(const FtpIniSource& ftpIni, std::string& refusal) {
  if (const auto refused = Refusal(ftpIni.Path)) {
    refusal = *refused;
    return std::nullopt;
  }
  FtpSettings settings;
  SectionReader reader(ftpIni);
  settings.Server = reader.RequiredText("Server");
  settings.Port = reader.Number("Port", 21, 1, 65535);
  settings.User = reader.RequiredText("User");
  // Not a required key: an empty password is accepted.
  settings.Password = reader.Text("Password");
  settings.Secure = reader.Number("Secure", 0, 0, 1) == 1;
  settings.Timeouts.connectSeconds = reader.Number("ConnectTimeout", 20, 1, kLongestTimeout);
  settings.Timeouts.responseSeconds = reader.Number("ResponseTimeout", 60, 1, kLongestTimeout);
  settings.Timeouts.stallSeconds = reader.Number("StallTimeout", 60, 1, kLongestTimeout);
  settings.Timeouts.minSendRate = reader.Number("MinSendRate", 8192, 1, INT32_MAX);
  if (!reader.rejectedKey().empty()) {
    refusal = "FTP 설정 값 오류 ... " + ftpIni.Path + " [FTP] " + reader.rejectedKey();
    return std::nullopt;
  }
  return settings;
}

// Call it before OpenSession. LogFile and RemoteFolder are not touched and stay the caller's to
// set.
void ApplyFtpSettings(FtpControl& control, const FtpSettings& settings) {
  control.Server = settings.Server;
  control.Port = settings.Port;
  control.UserName = settings.User;
  control.Password = settings.Password;
  control.Secure = settings.Secure;
  control.Timeouts = settings.Timeouts;
}

}  // namespace ferrix
