#include <exception>
#include <optional>
#include <string>
#include <vector>

#include "log/log.h"
#include "sysutil/child_process.h"
#include "sysutil/clock.h"
#include "sysutil/events.h"
#include "sysutil/process.h"
#include "transfer/ftp_control.h"
#include "transfer/ftp_settings.h"
#include "transfer/upload.h"
#include "transfer/upload_common.h"

namespace ferrix {
namespace {

const char kUploaderName[] = "wput2.exe";

// Statement numbers for the error report: the steps of the procedure.
enum Statement { kNoteStart = 3, kLaunch, kWait, kLookAgain, kSuccess, kFailure };

// The address of the remote file; every part is percent-encoded, which the
// uploader decodes, so that no character of a name or password can change it.
// The uploader stores under the temporary name.
std::string RemoteAddress(const FtpSettings& settings, const UploadNames& names) {
  return "ftp://" + UrlEscaped(settings.User) + ":" + UrlEscaped(settings.Password) + "@" +
         settings.Server + ":" + std::to_string(settings.Port) + "/" +
         UrlEscapedPath(names.remoteFolder + "/" + names.temporaryName);
}

// The address, password included, goes through standard input ("-i -"): the
// arguments can be read by every account in the process list.
std::vector<std::string> UploaderArguments(const UploadNames& names) {
  return {"-nc", "--reupload", names.localPath, "-i", "-"};
}

// The uploader as our child, or nullopt when it cannot run (reported).
std::optional<ChildProcess> StartUploader(const Upload& upload, const FtpSettings& settings) {
  try {
    return ChildProcess(upload.run().ProgramFolder + "/" + kUploaderName,
                        UploaderArguments(upload.names()),
                        RemoteAddress(settings, upload.names()) + "\n");
  } catch (const std::exception& error) {
    upload.Report(kLaunch, error);
    return std::nullopt;
  }
}

// What the FTP control finds before the uploader may start.
struct ServerCheck {
  std::string sessionFailure;  // why the control could not open its session and folder
  bool holdsFile = false;      // the server holds the script whole already
};

ServerCheck CheckServer(Upload& upload, const FtpSettings& settings) {
  FtpControl ctlFTP;
  try {
    upload.OpenControl(ctlFTP, settings);
  } catch (const Error& error) {
    return {error.what()};
  }
  return {"", upload.AlreadyOnServer(ctlFTP)};
}

// wput takes any certificate: it would hand a password meant for TLS to
// whoever answers in the server's place.
const char kNoCertificateCheck[] =
    "wput2.exe not used with Secure=1: it cannot check the server's certificate";

// What the uploader stores counts only once the FTP control renames it:
// without a control session it would send in vain, for its whole time limit
// when the server is down.
std::string NoSession(const std::string& sessionFailure) {
  return std::string(kUploaderName) + " not started: no FTP control session to confirm its file (" +
         sessionFailure + ")";
}

// The uploader's exit status says little (it ends with 0 when it did
// nothing), and it cannot rename: the FTP control checks the size of what it
// stored and gives it its final name.
bool ConfirmedByServer(const Upload& upload, const FtpSettings& settings, int64_t localSize) {
  FtpControl ctlFTP;
  try {
    upload.OpenControl(ctlFTP, settings);
    ctlFTP.ConfirmStored(upload.names().temporaryName, upload.names().remoteName, localSize);
    ctlFTP.CloseSession();
  } catch (const std::exception& error) {
    upload.Report(kLookAgain, error);
    return false;
  }
  return ctlFTP.ReplyText().find("완료") != std::string::npos;
}

// Why what the uploader did was not sent, for the run log.
std::string WhyNotSent(const ChildProcess& uploader, bool stillRunning,
                       const UploaderLimits& limits) {
  if (stillRunning) return "timed out after " + std::to_string(limits.waitMs) + " ms";
  if (!uploader.Succeeded()) return uploader.EndText();
  return "the server does not hold the whole file";
}

// Our child, or any other process of the uploader's name.
bool UploaderRunning(ChildProcess& uploader) {
  const bool ours = !uploader.HasEnded();
  return ours || IsProcessExist(kUploaderName, ReportProcessLookup) != 0;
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
    const int32_t other = IsProcessExist(kUploaderName, ReportProcessLookup);
    if (other > 0) KillProcess(other);
    if (!ours && other <= 0) return;  // none left, or the process list cannot be read
    Delay(limits.pollMs);
  }
}

}  // namespace

bool UploadFileWPUT(const TransferSettings& run, const std::string& folder,
                    const std::string& aFileName, const UploaderLimits& limits) {
  Upload upload(run, "UploadFileWPUT", folder, aFileName, "_2.gz");
  upload.Start();
  if (upload.ConfirmedEarlier()) return upload.Succeed(kSuccess);

  int statement = kNoteStart;
  try {
    const uint32_t start = TickCount();
    statement = kLaunch;
    const auto settings = upload.ReadSettings();
    if (!settings) return upload.Fail("no usable ftp.ini", kFailure);
    if (settings->Secure) return upload.Fail(kNoCertificateCheck, kFailure);
    const ServerCheck server = CheckServer(upload, *settings);
    if (!server.sessionFailure.empty()) {
      return upload.Fail(NoSession(server.sessionFailure), kFailure);
    }
    if (server.holdsFile) return upload.Succeed(kSuccess);
    const int64_t localSize = LocalSize(upload.names().localPath);
    upload.RecordSending();
    std::optional<ChildProcess> uploader = StartUploader(upload, *settings);
    if (!uploader) {
      return upload.Fail(std::string(kUploaderName) + " could not be started", kFailure);
    }
    statement = kWait;
    WaitForUploaders(*uploader, start, limits);
    statement = kLookAgain;
    const bool stillRunning = UploaderRunning(*uploader);
    if (!stillRunning && uploader->Succeeded() && ConfirmedByServer(upload, *settings, localSize)) {
      return upload.Succeed(kSuccess);
    }
    statement = kFailure;
    upload.Fail(WhyNotSent(*uploader, stillRunning, limits), kFailure);
    if (stillRunning) EndUploaders(*uploader, limits);
  } catch (const std::exception& error) {
    upload.Report(statement, error);
    // Before the outcome was written; after it, the outcome's own lines tell.
    if (statement < kSuccess) upload.LogFailureReason(error.what());
  }
  return false;
}

}  // namespace ferrix
