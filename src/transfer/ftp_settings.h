// The FTP settings shared by both transports: section "FTP" of ftp.ini in the
// program folder. The file holds a password, so it is used only when no other
// account can read it.
#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <string>

#include "transfer/ftp_control.h"

namespace ferrix {

struct FtpSettings {
  std::string Server;    // "Server"
  int32_t Port = 21;     // "Port"
  std::string User;      // "User"
  std::string Password;  // "Password"
  bool Secure = false;   // "Secure": 1 = explicit FTPS
  FtpTimeouts Timeouts;  // "ConnectTimeout", "ResponseTimeout", "StallTimeout" (seconds),
                         // "MinSendRate" (bytes per second)
};

// ftp.ini as the settings reader hands it over: its path, and the text of a
// key of its section "FTP" ("" when the file or key is missing).
struct FtpIniSource {
  std::string Path;
  std::function<std::string(const std::string& key)> KeyText;
};

// The settings, or nullopt after a line in the run log at logPath when ftp.ini
// is missing, can be read by other accounts, or holds an unusable value. The
// password is never logged.
std::optional<FtpSettings> ReadFtpSettings(const FtpIniSource& ftpIni, const std::string& logPath);

// The same without a log: nullopt with that line's text in refusal.
std::optional<FtpSettings> CheckFtpSettings(const FtpIniSource& ftpIni, std::string& refusal);

// The control's server, account and timeouts from the settings.
void ApplyFtpSettings(FtpControl& control, const FtpSettings& settings);

}  // namespace ferrix
