// Hostile servers, end to end: the real ferrix on the demo shop keeps the FTP
// password from a server whose certificate cannot be trusted, starts no
// uploader for a server that is down, and keeps its memory, the password in
// it, from the other processes of its account.
#include <unistd.h>

#include <filesystem>
#include <string>
#include <vector>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "app/ini_accessor.h"
#include "hostile_shop.h"
#include "support/child.h"

namespace ferrix::test {
namespace {

using ::testing::Contains;
using ::testing::HasSubstr;
using ::testing::Not;
using ::testing::StartsWith;

// A stand-in uploader that notes its parent's name and whether it may read
// its parent's environment through /proc, as any process of the account may
// read a dumpable process's memory; then it fails, and the FTP control sends
// the file.
std::string ProbeUploader(const std::string& trace) {
  return "#!/bin/sh\n"
         "access=refused\n"
         "cat /proc/$PPID/environ >/dev/null 2>&1 && access=readable\n"
         "echo \"$(cat /proc/$PPID/comm) $access\" > '" +
         trace + "'\nexit 1\n";
}

// A shop's account has no capabilities; with root's the probe could read
// any process, dumpable or not. Empty when ferrix runs as it is.
std::vector<std::string> WithoutCapabilities() {
  if (geteuid() != 0) return {};
  return {FindProgram("setpriv"), "--bounding-set", "-all", "--inh-caps", "-all"};
}

struct ServerCase {
  const char* name;
  const char* serverMode;   // of tools/ftp_server.py; "" when nothing listens
  const char* ftpIniLines;  // added to section [FTP]
  bool realUploader;        // the real wput as wput2.exe; else the probe
  int32_t uploadType;       // the transport tried first
  ExitStatus status;
  const char* logLine;     // the run log holds a line that starts so
  const char* probeTrace;  // what the probe wrote; "" when it never started
};

void PrintTo(const ServerCase& c, std::ostream* out) {
  *out << c.name;
}

class HostileServer : public HostileShop, public testing::WithParamInterface<ServerCase> {
 protected:
  void InstallUploader(bool real) const {
    const std::string path = Path("wput2.exe");
    if (real) {
      std::filesystem::create_symlink(FindProgram("wput"), path);
      return;
    }
    WriteFile(path, ProbeUploader(ProbeTracePath()));
    std::filesystem::permissions(path, std::filesystem::perms::owner_all);
  }

  std::string ProbeTracePath() const { return Path("probe.trace"); }

  // The USER and PASS lines the server received, where it records them.
  std::string ServerLogins() const { return ReadFile(serverRoot_ / ".logins"); }
};

TEST_P(HostileServer, KeepsThePasswordAndTheRunLogSaysWhy) {
  const ServerCase& c = GetParam();
  if (*c.serverMode) ServeFtp(c.serverMode);
  WriteFtpIni(server_ ? server_->port() : ClosedPort(), 0600, c.ftpIniLines);
  IniAccessor(Path("iniUPLOAD.ini")).WriteValue("Upload", "UploadType", Value(c.uploadType));
  InstallUploader(c.realUploader);
  const std::vector<std::string> launcher = WithoutCapabilities();
  ASSERT_TRUE(launcher.empty() || !launcher.front().empty()) << "setpriv is not installed";

  const std::vector<std::string> texts = RunFerrix(c.status, launcher);

  ExpectRunEnded(texts);
  EXPECT_THAT(texts, Contains(StartsWith(c.logLine)));
  std::string probeTrace = ReadFile(ProbeTracePath());
  if (probeTrace.ends_with('\n')) probeTrace.pop_back();
  EXPECT_EQ(probeTrace, c.probeTrace);
  EXPECT_THAT(ServerLogins(), Not(HasSubstr(kFtpPassword)));
  ExpectPasswordInNoLog();
  if (c.status == kExitDone) {
    ExpectEverythingSent();
  } else {
    ExpectScriptKept(texts);
  }
}

INSTANTIATE_TEST_SUITE_P(
    Servers, HostileServer,
    testing::Values(
        // libcurl refuses the certificate; wput would take it and log in.
        ServerCase{
            "UntrustedCertificateGetsNoPassword", "tls-untrusted", "Secure=1\r\n", true, 0,
            kExitFilesWaiting,
            "UploadFileWPUT - Failure reason ... wput2.exe not used with Secure=1: it cannot "
            "check the server's certificate",
            ""},
        // The uploader's file would count only once the control renamed it.
        ServerCase{"DownServerStartsNoUploaderAfterTheControl", "", "", false, 0, kExitFilesWaiting,
                   "UploadFileWPUT - Failure reason ... wput2.exe not started: no FTP control "
                   "session to confirm its file (not tried again: ",
                   ""},
        ServerCase{"DownServerIsNotAskedAgainAfterTheUploader", "", "", false, 1, kExitFilesWaiting,
                   "UploadFileINet - Failure reason ... not tried again: ", ""},
        // The probe runs while ferrix holds the password.
        ServerCase{"RunningProgramKeepsItsMemoryFromTheAccount", "healthy", "", false, 1, kExitDone,
                   "UploadFileINet - Success & Kill ", "ferrix refused"}),
    [](const testing::TestParamInfo<ServerCase>& info) { return info.param.name; });

}  // namespace
}  // namespace ferrix::test
