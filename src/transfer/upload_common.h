// What the two transports share: the names of one upload, its run-log lines
// and error reports, its entry in the record of sent files, and the two ways
// an upload ends.
#pragma once

#include <cstdint>
#include <exception>
#include <optional>
#include <string>

#include "transfer/ftp_control.h"
#include "transfer/ftp_settings.h"
#include "transfer/sent_record.h"
#include "transfer/upload.h"

namespace ferrix {

// Names of one upload of the compressed script folder/aFileName.gz.
struct UploadNames {
  // suffix ends the remote name: ".gz" or "_2.gz".
  UploadNames(const std::string& folder, const std::string& aFileName,
              const std::string& serverDbName, const std::string& suffix);

  std::string localPath;
  std::string remoteFolder;   // "/FX_" + server folder name
  std::string stamp;          // first 15 characters of aFileName
  std::string remoteName;     // stamp, "_", signed tick count, suffix
  std::string temporaryName;  // what the server holds until the whole file is there
  std::string startText;      // aFileName.gz → remote folder/remote name
};

// Size of a local file; -1 when it cannot be read.
int64_t LocalSize(const std::string& path);

// One upload by one transport procedure.
class Upload {
 public:
  Upload(const TransferSettings& run, std::string procedure, const std::string& folder,
         const std::string& aFileName, const std::string& suffix);

  const TransferSettings& run() const { return run_; }
  const UploadNames& names() const { return names_; }

  // The start line; then what the record of sent files holds of this file. A
  // record that cannot be read is noted in the run log and counts as empty:
  // a file is rather sent twice than lost.
  void Start();

  // procedure + " - " + text, into the run log.
  void Log(const std::string& text) const;
  // Why nothing was sent, in the run log of every run, not only debug runs.
  void LogFailureReason(const std::string& reason) const;
  // The standard error report of the procedure.
  void Report(int statement, const std::exception& error) const;

  // The FTP settings, or nullopt when ftp.ini cannot be used (the reason is in
  // the run log).
  std::optional<FtpSettings> ReadSettings() const;
  // Sets the control's properties, opens the session and prepares the remote
  // folder. Raises ferrix::Error; after a session that could not be opened
  // for this file, at once, without asking the server again.
  void OpenControl(FtpControl& ctlFTP, const FtpSettings& settings) const;
  // True, after the "Already on server" line, when the record holds this
  // file (same size and CRC-32) as confirmed by the server: a run was killed
  // before the local copy was deleted, or it could not be deleted. The
  // server is not asked; the head office may have moved the file away.
  bool ConfirmedEarlier() const;
  // True, after the "Already on server" line, when the record holds this
  // file as being sent and the server holds the final name that attempt gave
  // it, at the local size: a run killed between the rename and the record's
  // confirmation. False for files the record does not hold, whatever the
  // server holds under the same time stamp (another file's), when the name
  // is missing, or when the folder cannot be listed.
  bool AlreadyOnServer(FtpControl& ctlFTP);
  // Records the file as being sent under this upload's remote name, before
  // any of it goes to the server. Raises ferrix::Error when the record cannot
  // be written: nothing is sent without it.
  void RecordSending();

  // The end of an upload the server holds: the record marks it confirmed,
  // the success line, then the local copy is deleted and leaves the record.
  // One that cannot be deleted is reported (statement) and stays; the next
  // run finds it confirmed in the record and deletes it without sending it
  // again. So the file counts as sent: always true.
  bool Succeed(int statement);
  // The end of an upload that did not reach the server: "Failure!", why, and
  // the other transport stored as the first choice of the next attempt (a
  // failed store is reported under statement). Always false.
  bool Fail(const std::string& reason, int statement) const;

 private:
  void LogAlreadyOnServer() const;
  // Saves the record; a failure is reported under statement.
  void SaveRecord(int statement) const;

  const TransferSettings& run_;
  const std::string procedure_;
  const std::string folder_;  // the work folder
  const std::string aFileName_;
  const UploadNames names_;
  const std::optional<FileFingerprint> local_;
  SentRecord record_;
  // This upload's entry in the record: an earlier attempt's when its
  // fingerprint matches, later this attempt's.
  std::optional<SentFile> entry_;
};

}  // namespace ferrix
