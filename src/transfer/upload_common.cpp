#include "transfer/upload_common.h"

#include <cerrno>
#include <cstdint>
#include <cstring>

#include "app/ini_accessor.h"
#include "app/run_context.h"
#include "sysutil/clock.h"
#include "sysutil/file.h"
#include "sysutil/text.h"

namespace ferrix {
namespace {

const size_t kStampLength = 15;  // YYYYMMDD_hhmmss of a script name

// A final name of a script with this stamp: stamp_TICK.gz from the FTP
// control, stamp_TICK_2.gz from the external uploader.
bool IsFinalNameOf(const std::string& name, const std::string& stamp) {
  if (!name.starts_with(stamp + "_")) return false;
  std::string_view rest(name);
  rest.remove_prefix(stamp.size() + 1);
  if (rest.starts_with('-')) rest.remove_prefix(1);
  const size_t digits = rest.find_first_not_of("0123456789");
  if (digits == 0 || digits == std::string_view::npos) return false;
  rest.remove_prefix(digits);
  return rest == ".gz" || rest == "_2.gz";
}

}  // namespace

UploadNames::UploadNames(const std::string& folder, const std::string& aFileName,
                         const std::string& suffix)
    : localPath(folder + "/" + aFileName + ".gz"),
      remoteFolder("/FX_" + Ctx().ServerDbName),
      stamp(aFileName.substr(0, Utf8PrefixLength(aFileName, kStampLength))),
      // The tick count reads as a signed number: negative from 2^31 on.
      remoteName(stamp + "_" + std::to_string(static_cast<int32_t>(TickCount())) + suffix),
      temporaryName(TemporaryName(remoteName)),
      startText(aFileName + ".gz → " + remoteFolder + "/" + remoteName) {}

int64_t LocalSize(const std::string& path) {
  return FileSize(path);
}

void OpenControl(FtpControl& ctlFTP, const FtpSettings& settings, const UploadNames& names) {
  ctlFTP.Port = settings.Port;
  ctlFTP.Secure = settings.Secure;
  ctlFTP.Timeouts = settings.Timeouts;
  ctlFTP.LogFile = Ctx().InetLogPath;
  ctlFTP.Server = settings.Server;
  ctlFTP.RemoteFolder = names.remoteFolder + "/";
  ctlFTP.UserName = settings.User;
  ctlFTP.Password = settings.Password;
  ctlFTP.OpenSession();
  ctlFTP.PrepareFolder(names.remoteFolder + "/");
}

std::string StoredCopy(FtpControl& ctlFTP, const UploadNames& names, int64_t localSize) {
  if (localSize < 0) return "";
  try {
    for (const std::string& name : ctlFTP.ListFolder()) {
      if (IsFinalNameOf(name, names.stamp) && ctlFTP.FileSize(name) == localSize) return name;
    }
  } catch (const Error&) {
    // Unknown: the file is sent.
  }
  return "";
}

void LogStoredCopy(const std::string& procedure, const UploadNames& names,
                   const std::string& storedName) {
  MsgFileMS(procedure + " - Already on server ... " + names.remoteFolder + "/" + storedName,
            Ctx().LogPath);
}

IniFileScope::IniFileScope(const std::string& path) {
  Ini().SetFile(path);
}

IniFileScope::~IniFileScope() {
  Ini().SetFile(Ctx().ConfigIniPath);
}

void SwitchUploadType() {
  IniFileScope uploadIni(Ctx().UploadIniPath);
  Ini().WriteValue("Upload", "UploadType", Value((Ctx().UploadType + 1) % 2));
}

void DeleteUploadedFile(const std::string& procedure, const std::string& path) {
  const int error = RemoveFile(path);
  if (error == 0) return;
  MsgFileMS(procedure + " - Delete failed ... " + path + " (" + std::strerror(error) + ")",
            Ctx().LogPath);
  throw Error(error, path + ": " + std::strerror(error));
}

void LogFailureReason(const std::string& procedure, const std::string& reason) {
  MsgFileMS(procedure + " - Failure reason ... " + reason, Ctx().LogPath);
}

void ReportUploadError(const std::string& procedure, const std::string& aFileName, int statement,
                       const std::exception& error) {
  const auto* raised = dynamic_cast<const Error*>(&error);
  ReportStandard("frmFerrix", procedure, "(aFileName:=" + aFileName + ")",
                 Failure{statement, raised ? raised->code() : 0, error.what()});
}

}  // namespace ferrix
