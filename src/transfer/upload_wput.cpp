#include <exception>
#include <optional>
#include <string>
#include <vector>

#include "app/run_context.h"
#include "db/convert.h"
#include "log/log.h"
#include "sysutil/clock.h"
#include "sysutil/process.h"
#include "sysutil/child_process.h"
#include "transfer/ftp_control.h"
#include "transfer/ftp_settings.h"
#include "transfer/upload.h"
#include "transfer/upload_common.h"

namespace ferrix {
namespace {

const char kProcedure[] = "UploadFileWPUT";
const char kUploaderName[] = "wput2.exe";

// Statement numbers for the error report.
enum Statement {
  kNoteStart = 3,
  kLaunch = 4,
  kWait = 5,
  kLookAgain = 6,
  kSuccess = 7,
  kFailure = 8,
};

// The address of the remote file; every part is percent-encoded, which the
// uploader decodes, so that no character of a name or password can change it.
std::string RemoteAddress(const FtpSettings& settings, const UploadNames& names) {
  const std::string port = settings.Port == 21 ? "" : ":" + std::to_string(settings.Port);
  return "ftp://" + UrlEscaped(settings.User) + ":" + UrlEscaped(settings.Password) + "@" +
         settings.Server + port + "/" + UrlEscapedPath(names.remoteFolder + "/" + names.remoteName);
}

std::vector<std::string> UploaderArguments(const FtpSettings& settings, const UploadNames& names) {
  std::vector<std::string> arguments{"-nc", "--reupload", names.localPath,
                                     RemoteAddress(settings, names)};
  // A password asked to travel encrypted never falls back to plain FTP.
  if (settings.Secure) arguments.push_back("--force-tls");
  return arguments;
}

// The uploader as our child, or nullopt when nothing was started (no usable
// settings, or a program that cannot run: reported).
std::optional<ChildProcess> StartUploader(const UploadNames& names, const std::string& aFileName) {
  const auto settings = ReadFtpSettings();
  if (!settings) return std::nullopt;
  try {
    return ChildProcess(Ctx().ProgramFolder + "/" + kUploaderName,
                        UploaderArguments(*settings, names));
  } catch (const std::exception& error) {
    ReportUploadError(kProcedure, aFileName, kLaunch, error);
    return std::nullopt;
  }
}

// Our child, or any other process of the uploader's name.
bool UploaderRunning(ChildProcess& uploader) {
  const bool ours = !uploader.HasEnded();
  return ours || IsProcessExist(kUploaderName) != 0;
}

void WaitForUploaders(ChildProcess& uploader, uint32_t start, const UploaderLimits& limits) {
  while (UploaderRunning(uploader)) {
    Delay(limits.pollMs);
    if (static_cast<uint32_t>(TickCount() - start) > limits.waitMs) return;
  }
}

// Ends our child and every other uploader; gives up after limits.killTries
// rounds on one that cannot be ended.
void EndUploaders(ChildProcess& uploader, const UploaderLimits& limits) {
  for (int tries = 0; tries < limits.killTries; ++tries) {
    const bool ours = !uploader.HasEnded();
    if (ours) KillProcess(uploader.id());
    const int32_t other = IsProcessExist(kUploaderName);
    if (other > 0) KillProcess(other);
    if (!ours && other <= 0) return;  // none left, or the process list cannot be read
    Delay(limits.pollMs);
  }
}

}  // namespace

bool UploadFileWPUT(const std::string& folder, const std::string& aFileName,
                    const UploaderLimits& limits) {
  const UploadNames names(folder, aFileName, "_2.gz");
  MsgFileMS("UploadFileWPUT - Start ... " + names.startText, Ctx().LogPath);

  bool result = false;
  int statement = kNoteStart;
  try {
    const uint32_t start = TickCount();
    statement = kLaunch;
    std::optional<ChildProcess> uploader = StartUploader(names, aFileName);
    statement = kWait;
    if (uploader) WaitForUploaders(*uploader, start, limits);
    statement = kLookAgain;
    const bool stillRunning = uploader && UploaderRunning(*uploader);

    if (uploader && !stillRunning && uploader->Succeeded()) {
      statement = kSuccess;
      MsgFileMS("UploadFileWPUT - Success & Kill " + names.localPath, Ctx().LogPath);
      DeleteUploadedFile(names.localPath);
      result = true;
    } else {
      statement = kFailure;
      MsgFileMS("UploadFileWPUT - Failure!", Ctx().LogPath);
      SwitchUploadType();
      if (stillRunning) EndUploaders(*uploader, limits);
    }
  } catch (const std::exception& error) {
    ReportUploadError(kProcedure, aFileName, statement, error);
  }
  return result;
}

}  // namespace ferrix
