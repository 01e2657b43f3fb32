// A shop for runs of the real ferrix under hostile conditions: the demo shop
// in a temporary program folder with the system gzip as gzip.exe and no
// external uploader (so a failed FTP control leaves the file in the work
// folder), the loopback FTP server, and the checks that nothing was lost.
#pragma once

#include <sys/types.h>

#include <optional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "app/run_cycle.h"
#include "shop_ledger.h"
#include "support/ftp_server_process.h"
#include "support/process_name_lock.h"
#include "support/program_folder.h"
#include "support/temp_folder.h"

namespace ferrix::test {

inline constexpr char kServerName[] = "h1";
inline constexpr char kTradeName[] = "가게";
inline constexpr char kFtpPassword[] = "Pw-h0st1le";

class HostileShop : public testing::Test {
 protected:
  HostileShop();

  std::string Path(const std::string& name) const { return folder_ / name; }
  std::string WorkFolder() const { return Path("AutoLoadData"); }
  std::vector<std::string> WorkFiles() const;  // sorted, hidden ones left out

  // (Re)starts the FTP server in mode and points ftp.ini at it.
  void ServeFtp(const std::string& mode = "healthy");
  // extraLines go into section [FTP].
  void WriteFtpIni(int port, mode_t mode = 0600, const std::string& extraLines = "") const;

  // Runs ferrix once without a display, through launcher (a program and its
  // arguments, to which ferrix's path is added) when one is given; it must
  // end by itself with the expected status. Gives the run-log texts this run
  // added.
  std::vector<std::string> RunFerrix(ExitStatus expected = kExitDone,
                                     const std::vector<std::string>& launcher = {}) const;
  static void ExpectRunEnded(const std::vector<std::string>& texts);

  // A run under a fault: it ends by itself with the expected status and marks
  // no row without its statements. Gives its run-log texts.
  std::vector<std::string> RunUnderFault(ExitStatus expected) const;
  // A run once the fault is repaired: it sends everything.
  void ExpectRepairedRunSendsEverything() const;

  // After both transports failed: the one compressed script stays in the
  // work folder, named in the run log, and nothing reached the server.
  void ExpectScriptKept(const std::vector<std::string>& texts) const;

  std::vector<std::string> ServerFiles() const;
  // The scripts on the server, and those also still waiting in the work folder.
  ScriptRows UploadedRows() const;
  ScriptRows UploadedAndPendingRows() const;
  void ExpectPasswordInNoLog() const;

  // No row is marked as uploaded, and no deleted entry is gone, without its
  // statements in a script that was sent or still waits to be sent.
  void ExpectMarkedRowsHaveStatements() const;
  // Every row is marked, every deleted entry consumed, and all of it is on the
  // server; nothing waits in the work folder.
  void ExpectEverythingSent() const;

  ProgramFolder folder_;  // first: holds the turn for gzip.exe
  ProcessNameLock uploaderLock_{"wput2.exe"};
  TempFolder serverRoot_;
  std::optional<FtpServerProcess> server_;
  std::vector<std::string> deletedEntries_;  // before the first run
};

}  // namespace ferrix::test
