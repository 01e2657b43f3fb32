// The two upload transports of the run cycle. Each sends one compressed
// script folder/aFileName.gz into the shop's folder on the FTP server, deletes
// it when the server has it, and otherwise keeps it and stores the other
// transport as the first choice of the next attempt.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "sysutil/error.h"
#include "transfer/ftp_settings.h"

namespace ferrix {

// What the attempts at one file learn of the server. Once the FTP control
// could not connect or log in, the other transport does not wait for the
// server again: a server that is down costs one connection timeout.
struct ServerContact {
  std::optional<Error> sessionFailure;
};

// What the transports need of the run, handed in by the run cycle.
struct TransferSettings {
  std::string ProgramFolder;   // holds the external uploader wput2.exe
  std::string LogPath;         // the run log
  std::string InetLogPath;     // the FTP control's transfer log
  std::string ServerDbName;    // the shop's folder on the server is "/FX_" + ServerDbName
  std::string SentRecordPath;  // the record of sent files (transfer/sent_record.h)
  int32_t UploadType = 0;      // the transport tried first, as read before this file
  FtpIniSource FtpIni;
  // Stores the transport to try first next time (iniUPLOAD.ini). May raise
  // ferrix::Error.
  std::function<void(int32_t uploadType)> StoreUploadType;
  // Shared by the copies of these settings, and so by both transports.
  std::shared_ptr<ServerContact> Contact = std::make_shared<ServerContact>();
};

// Through the FTP control.
bool UploadFileINet(const TransferSettings& run, const std::string& folder,
                    const std::string& aFileName);

// How long the external uploader may take, and how its end is watched.
struct UploaderLimits {
  uint32_t waitMs = 300000;  // the uploader's time to finish
  uint32_t pollMs = 500;     // pause between look-ups
  int killTries = 20;        // attempts to end uploaders that outlived waitMs
};

// Through the external uploader wput2.exe of the program folder, started as
// our child: it succeeds only when it ends in time with exit status 0 and
// the FTP control then finds the whole file and gives it its final name. So
// the uploader is not started when the control cannot open its session, nor
// with Secure=1: it takes any certificate.
bool UploadFileWPUT(const TransferSettings& run, const std::string& folder,
                    const std::string& aFileName, const UploaderLimits& limits = UploaderLimits());

}  // namespace ferrix
