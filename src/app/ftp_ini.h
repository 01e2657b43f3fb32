// ftp.ini of the program folder as the transports read it.
#pragma once

#include <string>

#include "transfer/ftp_settings.h"

namespace ferrix {

FtpIniSource FtpIniOf(const std::string& programFolder);

}  // namespace ferrix
