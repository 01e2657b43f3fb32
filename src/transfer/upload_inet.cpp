#include <exception>
#include <string>

#include "transfer/ftp_control.h"
#include "transfer/ftp_settings.h"
#include "transfer/upload.h"
#include "transfer/upload_common.h"

namespace ferrix {
namespace {

// Statement numbers for the error report: the steps of the procedure.
enum Statement {
  kSetProperties = 3,
  kSend,
  kReadReply,
  kLogReply,
  kDecide,
  kClose,
  kDelete,
  kSwitch
};

// Where the send stands: an error keeps the success flag as it was.
struct Attempt {
  int statement = 0;
  bool success = false;
  std::string failureReason = "no usable ftp.ini";
};

void SendThroughControl(Upload& upload, const FtpSettings& settings, Attempt& attempt) {
  FtpControl ctlFTP;
  attempt.statement = kSend;
  upload.OpenControl(ctlFTP, settings);
  if (upload.AlreadyOnServer(ctlFTP)) {
    attempt.success = true;
    attempt.statement = kClose;
    ctlFTP.CloseSession();
    return;
  }
  upload.RecordSending();
  ctlFTP.SendFile(upload.names().localPath, upload.names().remoteName);

  attempt.statement = kReadReply;
  const std::string reply = ctlFTP.ReplyText();
  attempt.statement = kLogReply;
  upload.Log("Response ... Code: " + std::to_string(ctlFTP.ReplyCode()) +
             ", Info: " + ctlFTP.ReplyText());
  attempt.statement = kDecide;
  attempt.success = reply.find("완료") != std::string::npos;
  attempt.failureReason = "the server's reply does not confirm the file";
  attempt.statement = kClose;
  ctlFTP.CloseSession();
}

}  // namespace

bool UploadFileINet(const TransferSettings& run, const std::string& folder,
                    const std::string& aFileName) {
  Upload upload(run, "UploadFileINet", folder, aFileName, ".gz");
  upload.Start();
  if (upload.ConfirmedEarlier()) return upload.Succeed(kDelete);

  Attempt attempt{kSetProperties};
  try {
    // Without usable settings nothing is sent (the reason is in the run log).
    if (const auto settings = upload.ReadSettings()) SendThroughControl(upload, *settings, attempt);
  } catch (const std::exception& error) {
    upload.Report(attempt.statement, error);
    attempt.failureReason = error.what();
  }

  if (attempt.success) return upload.Succeed(kDelete);
  return upload.Fail(attempt.failureReason, kSwitch);
}

}  // namespace ferrix
