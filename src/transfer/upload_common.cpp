/*
 * Carries one upload from its start line to its end, as success or failure, for both transports.
 * Start comes first, because it loads the earlier attempt's entry that the two checks for a file
 * already sent rely on. RecordSending comes after those checks, since it replaces that entry, and
 * before any data goes out. Succeed or Fail then settles the local file, the record and the
 * transport to try next.
 */
#include "transfer/upload_common.h"

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <cstring>
#include <utility>
#include <vector>

#include "log/log.h"
#include "sysutil/clock.h"
#include "sysutil/file.h"
#include "sysutil/text.h"

namespace ferrix {
namespace {

const size_t kStampLength = 15;  // YYYYMMDD_hhmmss of a script name

}  // namespace

// The members are set in the order they are declared, and later ones use earlier ones, so keep
// that order. With suffix ".gz" and a tick count of 12, "20240105_093000_가게.txt" gets the stamp
// "20240105_093000" and the remote name "20240105_093000_12.gz".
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

// run is kept by reference and must outlive this object. The fingerprint is taken once, here, from
// names_.localPath, so names_ must stay declared before local_.
Upload::Upload(const TransferSettings& run, std::string procedure, const std::string& folder,
               const std::string& aFileName, const std::string& suffix)
    : run_(run),
      procedure_(std::move(procedure)),
      folder_(folder),
      aFileName_(aFileName),
      names_(folder, aFileName, run.ServerDbName, suffix),
      local_(FingerprintOf(names_.localPath)),
      record_(run.SentRecordPath) {}

void Upload::Start() {
  Log("Start ... " + names_.startText);
  try {
    // When this raises, record_ stays the empty one from the constructor, and the next successful
    // save replaces the unreadable file.
    record_ = SentRecord::Read(run_.SentRecordPath, folder_);
  } catch (const Error& error) {
    Log("Sent record unreadable ... " + std::string(error.what()));
  }
  // An entry of another file of the same name does not count.
  const SentFile* earlier = record_.Find(aFileName_ + ".gz");
  // Without a local fingerprint nothing can match: entry_ stays empty and both checks for an
  // earlier upload answer false.
  if (earlier && local_ && earlier->fingerprint == *local_) entry_ = *earlier;
}

void Upload::Log(const std::string& text) const {
  MsgFileMS(procedure_ + " - " + text, run_.LogPath);
}

void Upload::LogFailureReason(const std::string& reason) const {
  Log("Failure reason ... " + reason);
}

void Upload::Report(int statement, const std::exception& error) const {
  // Only ferrix::Error carries a code; other exceptions are reported with code 0.
  const auto* raised = dynamic_cast<const Error*>(&error);
  ReportStandard("frmFerrix", procedure_, "(aFileName:=" + aFileName_ + ")",
                 Failure{statement, raised ? raised->code() : 0, error.what()});
}

std::optional<FtpSettings> Upload::ReadSettings() const {
  return ReadFtpSettings(run_.FtpIni, run_.LogPath);
}

void Upload::OpenControl(FtpControl& ctlFTP, const FtpSettings& settings) const {
  // Refers into the shared Contact, so a failure stored through one transport's upload is seen by
  // the other's.
  std::optional<Error>& sessionFailure = run_.Contact->sessionFailure;
  if (sessionFailure) {
    throw Error(sessionFailure->code(), "not tried again: " + std::string(sessionFailure->what()));
  }
  ctlFTP.Port = settings.Port;
  ctlFTP.Secure = settings.Secure;
  ctlFTP.Timeouts = settings.Timeouts;
  ctlFTP.LogFile = run_.InetLogPath;
  ctlFTP.Server = settings.Server;
  ctlFTP.RemoteFolder = names_.remoteFolder + "/";
  ctlFTP.UserName = settings.User;
  ctlFTP.Password = settings.Password;
  try {
    ctlFTP.OpenSession();
  } catch (const Error& error) {
    // Only a failed OpenSession is remembered. When PrepareFolder raises, the session was already
    // open, so the other transport may still try.
    sessionFailure = error;
    throw;
  }
  ctlFTP.PrepareFolder(names_.remoteFolder + "/");
}

bool Upload::ConfirmedEarlier() const {
  if (!entry_ || !entry_->confirmed) return false;
  LogAlreadyOnServer();
  return true;
}

// Needs a control whose session is open and whose folder is prepared, as OpenControl leaves it.
bool Upload::AlreadyOnServer(FtpControl& ctlFTP) {
  if (!entry_) return false;
  try {
    const std::vector<std::string> listed = ctlFTP.ListFolder();
    if (std::ranges::find(listed, entry_->remoteName) == listed.end()) return false;
    // Only a whole file gets its final name; a server that cannot tell the
    // size is taken at that, as when the name was given.
    const int64_t size = ctlFTP.FileSize(entry_->remoteName);
    if (size >= 0 && size != entry_->fingerprint.size) return false;
  } catch (const Error&) {
    return false;  // unknown: the file is sent again
  }
  LogAlreadyOnServer();
  return true;
}

void Upload::RecordSending() {
  if (!local_) return;  // a file that cannot be read is not sent either
  // Replaces an earlier attempt's entry, and with it the only note of the remote name that attempt
  // used.
  entry_ = SentFile{aFileName_ + ".gz", *local_, names_.remoteName, false};
  record_.Put(*entry_);
  record_.Save();
}

bool Upload::Succeed(int statement) {
  // Saved before the local file is deleted: a run cut short in between leaves a confirmed entry,
  // and the next run does not send the file again. An entry confirmed by an earlier run needs no
  // second save.
  if (entry_ && !entry_->confirmed) {
    entry_->confirmed = true;
    record_.Put(*entry_);
    SaveRecord(statement);
  }
  Log("Success & Kill " + names_.localPath);
  if (const int error = RemoveFile(names_.localPath)) {
    Log("Delete failed ... " + names_.localPath + " (" + std::strerror(error) + ")");
    Report(statement, Error(error, names_.localPath + ": " + std::strerror(error)));
    return true;
  }
  if (entry_) {
    record_.Drop(entry_->name);
    // If this save fails, the entry stays in the file, but SentRecord::Read leaves it out because
    // its local file is gone.
    SaveRecord(statement);
  }
  return true;
}

bool Upload::Fail(const std::string& reason, int statement) const {
  Log("Failure!");
  LogFailureReason(reason);
  try {
    // 0 becomes 1 and 1 becomes 0. UploadType is the value read before this file, so when both
    // transports fail with the same settings, both store the same choice.
    run_.StoreUploadType((run_.UploadType + 1) % 2);
  } catch (const std::exception& error) {
    Report(statement, error);
  }
  return false;
}

// Needs entry_ to be set. The name logged is the one the earlier attempt gave, not this upload's
// new remote name.
void Upload::LogAlreadyOnServer() const {
  Log("Already on server ... " + names_.remoteFolder + "/" + entry_->remoteName);
}

// Used once the server has the file, when a failed save must not stop the upload from ending;
// RecordSending calls Save directly so that its error does stop the send.
void Upload::SaveRecord(int statement) const {
  try {
    record_.Save();
  } catch (const Error& error) {
    Report(statement, error);
  }
}

}  // namespace ferrix
