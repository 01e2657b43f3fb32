// The FTP settings shared by both transports: ftp.ini in the program folder,
// section "FTP". The file holds a password, so it is used only when no other
// account can read it.
#pragma once

#include <cstdint>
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

std::string FtpIniPath();

// The settings, or nullopt after a run-log line when ftp.ini is missing, can be
// read by other accounts, or holds an unusable value. The password is never
// logged.
std::optional<FtpSettings> ReadFtpSettings();

}  // namespace ferrix
