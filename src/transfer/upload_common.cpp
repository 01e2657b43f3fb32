#include "transfer/upload_common.h"

#include <cerrno>
#include <cstdint>
#include <cstring>
#include <utility>

#include "log/log.h"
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
                         const std::string& serverDbName, const std::string& suffix)
    : localPath(folder + "/" + aFileName + ".gz"),
      remoteFolder("/FX_" + serverDbName),
      stamp(aFileName.substr(0, Utf8PrefixLength(aFileName, kStampLength))),
      // The tick count reads as a signed number: negative from 2^31 on.
      remoteName(stamp + "_" + std::to_string(static_cast<int32_t>(TickCount())) + suffix),
      temporaryName(TemporaryName(remoteName)),
      startText(aFileName + ".gz → " + remoteFolder + "/" + remoteName) {}

int64_t LocalSize(const std::string& path) {
  return FileSize(path);
}

Upload::Upload(const TransferSettings& run, std::string procedure, const std::string& folder,
               const std::string& aFileName, const std::string& suffix)
    : run_(run),
      procedure_(std::move(procedure)),
      aFileName_(aFileName),
      names_(folder, aFileName, run.ServerDbName, suffix) {}

void Upload::Log(const std::string& text) const {
  MsgFileMS(procedure_ + " - " + text, run_.LogPath);
}

void Upload::LogFailureReason(const std::string& reason) const {
  Log("Failure reason ... " + reason);
}

void Upload::Report(int statement, const std::exception& error) const {
  const auto* raised = dynamic_cast<const Error*>(&error);
  ReportStandard("frmFerrix", procedure_, "(aFileName:=" + aFileName_ + ")",
                 Failure{statement, raised ? raised->code() : 0, error.what()});
}

std::optional<FtpSettings> Upload::ReadSettings() const {
  return ReadFtpSettings(run_.FtpIni, run_.LogPath);
}

void Upload::OpenControl(FtpControl& ctlFTP, const FtpSettings& settings) const {
  ctlFTP.Port = settings.Port;
  ctlFTP.Secure = settings.Secure;
  ctlFTP.Timeouts = settings.Timeouts;
  ctlFTP.LogFile = run_.InetLogPath;
  ctlFTP.Server = settings.Server;
  ctlFTP.RemoteFolder = names_.remoteFolder + "/";
  ctlFTP.UserName = settings.User;
  ctlFTP.Password = settings.Password;
  ctlFTP.OpenSession();
  ctlFTP.PrepareFolder(names_.remoteFolder + "/");
}

bool Upload::AlreadyOnServer(FtpControl& ctlFTP, int64_t localSize) const {
  if (localSize < 0) return false;
  try {
    for (const std::string& name : ctlFTP.ListFolder()) {
      if (IsFinalNameOf(name, names_.stamp) && ctlFTP.FileSize(name) == localSize) {
        Log("Already on server ... " + names_.remoteFolder + "/" + name);
        return true;
      }
    }
  } catch (const Error&) {
    // Unknown: the file is sent.
  }
  return false;
}

bool Upload::Succeed(int statement) const {
  Log("Success & Kill " + names_.localPath);
  if (const int error = RemoveFile(names_.localPath)) {
    Log("Delete failed ... " + names_.localPath + " (" + std::strerror(error) + ")");
    Report(statement, Error(error, names_.localPath + ": " + std::strerror(error)));
  }
  return true;
}

bool Upload::Fail(const std::string& reason, int statement) const {
  Log("Failure!");
  LogFailureReason(reason);
  try {
    run_.StoreUploadType((run_.UploadType + 1) % 2);
  } catch (const std::exception& error) {
    Report(statement, error);
  }
  return false;
}

}  // namespace ferrix
