/*
 * Serves [FTP] settings by key, rereading ftp.ini on each lookup.
 */
#include "app/ftp_ini.h"

#include "app/ini_accessor.h"

namespace ferrix {

FtpIniSource FtpIniOf(const std::string& programFolder) {
  const IniAccessor ftpIni(programFolder + "/ftp.ini");
  // ftpIni is captured by copy because the lookup outlives this call.
  return {ftpIni.File(), [ftpIni](const std::string& key) {
            return ftpIni.ReadValue("FTP", key, Value("")).Text();
          }};
}

}  // namespace ferrix
