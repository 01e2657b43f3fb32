#include <exception>
#include <string>

#include "app/run_context.h"
#include "log/log.h"
#include "transfer/ftp_control.h"
#include "transfer/ftp_settings.h"
#include "transfer/upload.h"
#include "transfer/upload_common.h"

namespace ferrix {
namespace {

const char kProcedure[] = "UploadFileINet";

// Statement numbers for the error report.
enum Statement {
  kSetProperties = 3,
  kSend = 4,
  kReadReply = 5,
  kLogReply = 6,
  kDecide = 7,
  kClose = 8,
  kDelete = 9,
  kSwitch = 10,
};

// Where the send stands: an error keeps the success flag as it was.
struct Attempt {
  int statement = 0;
  bool success = false;
  std::string failureReason = "no usable ftp.ini";
};

void SendThroughControl(const FtpSettings& settings, const UploadNames& names, Attempt& attempt) {
  FtpControl ctlFTP;
  attempt.statement = kSend;
  OpenControl(ctlFTP, settings, names);
  const int64_t localSize = LocalSize(names.localPath);
  if (const std::string stored = StoredCopy(ctlFTP, names, localSize); !stored.empty()) {
    LogStoredCopy(kProcedure, names, stored);
    attempt.success = true;
    attempt.statement = kClose;
    ctlFTP.CloseSession();
    return;
  }
  ctlFTP.SendFile(names.localPath, names.remoteName);

  attempt.statement = kReadReply;
  const std::string reply = ctlFTP.ReplyText();
  attempt.statement = kLogReply;
  MsgFileMS("UploadFileINet - Response ... Code: " + std::to_string(ctlFTP.ReplyCode()) +
                ", Info: " + ctlFTP.ReplyText(),
            Ctx().LogPath);
  attempt.statement = kDecide;
  attempt.success = reply.find("완료") != std::string::npos;
  attempt.failureReason = "the server's reply does not confirm the file";
  attempt.statement = kClose;
  ctlFTP.CloseSession();
}

}  // namespace

bool UploadFileINet(const std::string& folder, const std::string& aFileName) {
  const UploadNames names(folder, aFileName, ".gz");
  MsgFileMS("UploadFileINet - Start ... " + names.startText, Ctx().LogPath);

  Attempt attempt{kSetProperties};
  try {
    // Without usable settings nothing is sent (the reason is in the run log).
    if (const auto settings = ReadFtpSettings()) SendThroughControl(*settings, names, attempt);
  } catch (const std::exception& error) {
    ReportUploadError(kProcedure, aFileName, attempt.statement, error);
    attempt.failureReason = error.what();
  }

  if (attempt.success) {
    MsgFileMS("UploadFileINet - Success & Kill " + names.localPath, Ctx().LogPath);
    try {
      DeleteUploadedFile(kProcedure, names.localPath);
    } catch (const std::exception& error) {
      // The server has the file: the result stays true, the leftover is reported.
      ReportUploadError(kProcedure, aFileName, kDelete, error);
    }
    return true;
  }
  MsgFileMS("UploadFileINet - Failure!", Ctx().LogPath);
  LogFailureReason(kProcedure, attempt.failureReason);
  try {
    SwitchUploadType();
  } catch (const std::exception& error) {
    ReportUploadError(kProcedure, aFileName, kSwitch, error);
  }
  return false;
}

}  // namespace ferrix
