#include <signal.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <functional>
#include <sstream>
#include <string>
#include <vector>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "log/log.h"
#include "support/ftp_server_process.h"
#include "support/process_name_lock.h"
#include "sysutil/process.h"
#include "transfer/sent_record.h"
#include "transfer/upload.h"
#include "transfer_fixture.h"

extern char** environ;

namespace ferrix::test {
namespace {

using ::testing::Contains;
using ::testing::ElementsAre;
using ::testing::ElementsAreArray;
using ::testing::HasSubstr;
using ::testing::Not;
using ::testing::StartsWith;

// For the uploaders that must fail; the others run with the real limits.
const UploaderLimits kShortLimits{1000, 50, 20};

// Stand-in uploaders: shell scripts named wput2.exe. Copy records the
// arguments and standard input, and copies the local file into the server's
// folder under the name the address ends with, as the real uploader stores it.
std::string CopyingUploader(const std::string& argumentsFile, const std::string& inputFile,
                            const std::string& serverFolder, const std::string& pause) {
  return "#!/bin/sh\nprintf '%s\\n' \"$@\" > '" + argumentsFile + "'\ncat > '" + inputFile +
         "'\nsleep " + pause + "\naddress=$(cat '" + inputFile + "')\ncp \"$3\" '" + serverFolder +
         "'/\"${address##*/}\"\n";
}
// Ends well without storing anything, as the real one does when it finds nothing to do.
const char kSucceedingUploader[] = "#!/bin/sh\nexit 0\n";
const char kFailingUploader[] = "#!/bin/sh\nexit 1\n";
const char kHangingUploader[] = "#!/bin/sh\nwhile :; do sleep 0.1; done\n";

// Uploaders are found by name, so tests that run them take turns.
class UploadWputTest : public TransferTest {
 protected:
  ~UploadWputTest() override { KillLeftovers(); }

  static void Install(const std::string& path, const std::string& script) {
    WriteFile(path, script);
    chmod(path.c_str(), 0755);
  }
  void InstallUploader(const std::string& script) const { Install(program_ / "wput2.exe", script); }

  static std::vector<std::string> Lines(const std::string& path) {
    std::istringstream text(ReadFile(path));
    std::vector<std::string> lines;
    for (std::string line; std::getline(text, line);) lines.push_back(line);
    return lines;
  }

  // The remote name announced by the start line.
  std::string AnnouncedRemoteName() const {
    const std::string start = RunLog().front();
    return start.substr(start.rfind('/') + 1);
  }

  static void KillLeftovers() {
    for (int32_t id; (id = IsProcessExist("wput2.exe", ReportProcessLookup)) > 0;) KillProcess(id);
  }

  std::string CopyingUploaderFor(const std::string& pause) const {
    return CopyingUploader(arguments_, input_, serverRoot_ / "FX_shop1", pause);
  }

  TempFolder serverRoot_;
  FtpServerProcess server_{serverRoot_.path(), kUser, kPassword};
  const std::string arguments_ = program_ / "arguments.txt";
  const std::string input_ = program_ / "input.txt";

 private:
  ProcessNameLock lock_{"wput2.exe"};
};

// The address travels on standard input, out of the process list; the
// uploader stores under a temporary name, which the server's copy loses only
// once the FTP control has checked its size.
TEST_F(UploadWputTest, UploaderThatEndsWellAfterTwoSecondsSucceeds) {
  WriteFtpIni(server_.port());
  const std::string bytes = SampleBytes(5000);
  const std::string local = MakeCompressedScript("20240105_093000", bytes);
  InstallUploader(CopyingUploaderFor("2"));

  EXPECT_TRUE(UploadFileWPUT(run_, WorkFolder(), "20240105_093000"));

  const std::string remoteName = AnnouncedRemoteName();
  EXPECT_THAT(remoteName, StartsWith("20240105_093000_"));
  EXPECT_THAT(remoteName, testing::EndsWith("_2.gz"));
  EXPECT_THAT(NamesIn(serverRoot_ / "FX_shop1"), ElementsAre(remoteName));
  EXPECT_EQ(ReadFile(serverRoot_ / "FX_shop1/" + remoteName), bytes);
  EXPECT_FALSE(std::filesystem::exists(local));
  EXPECT_THAT(RunLog(),
              ElementsAre("UploadFileWPUT - Start ... 20240105_093000.gz → /FX_shop1/" + remoteName,
                          "UploadFileWPUT - Success & Kill " + local));
  EXPECT_THAT(Lines(arguments_), ElementsAre("-nc", "--reupload", local, "-i", "-"));
  EXPECT_THAT(Lines(input_),
              ElementsAre("ftp://ferrix:s3cret%40Pw@127.0.0.1:" + std::to_string(server_.port()) +
                          "//FX_shop1/" + remoteName + ".part"));
  EXPECT_EQ(StoredUploadType(), -9);
  EXPECT_THAT(ReadFile(run_.LogPath), Not(HasSubstr(kPassword)));
}

struct NotStartedCase {
  const char* name;
  const char* ftpIniLines;  // added to section [FTP]
  bool controlFirst;        // the FTP control tried the same file just before
  const char* reason;       // the start of the run log's reason line
  int logins;               // USER commands in the transfer log
};

class UploaderNotStartedTest : public UploadWputTest,
                               public ::testing::WithParamInterface<NotStartedCase> {};

// wput takes any certificate, and what it stores counts only once the FTP
// control renames it: without a trusted control session it is not started.
// A server that refused the control a moment ago is not asked again.
TEST_P(UploaderNotStartedTest, KeepsTheFileSwitchesTheTransportAndSaysWhy) {
  const NotStartedCase& c = GetParam();
  const FtpServerProcess server(serverRoot_.path(), kUser, "another password");
  WriteFtpIni(server.port(), c.ftpIniLines);
  const std::string local = MakeCompressedScript("20240105_093000", "abc");
  InstallUploader(CopyingUploaderFor("0"));
  if (c.controlFirst) {
    EXPECT_FALSE(UploadFileINet(run_, WorkFolder(), "20240105_093000"));
  }

  EXPECT_FALSE(UploadFileWPUT(run_, WorkFolder(), "20240105_093000", kShortLimits));

  EXPECT_FALSE(std::filesystem::exists(arguments_)) << "the uploader was started";
  EXPECT_EQ(ReadFile(local), "abc");
  const auto runLog = RunLog();
  ASSERT_GE(runLog.size(), 2u);
  EXPECT_EQ(runLog[runLog.size() - 2], "UploadFileWPUT - Failure!");
  EXPECT_THAT(runLog.back(),
              StartsWith(std::string("UploadFileWPUT - Failure reason ... ") + c.reason));
  EXPECT_EQ(StoredUploadType(), 1);
  std::istringstream transferLog(TransferLog());
  int logins = 0;
  for (std::string line; std::getline(transferLog, line);) {
    logins += line.find("] > USER ") != std::string::npos;
  }
  EXPECT_EQ(logins, c.logins);
}

INSTANTIATE_TEST_SUITE_P(
    Sessions, UploaderNotStartedTest,
    ::testing::Values(
        NotStartedCase{"SecureSetting", "Secure=1\r\n", false,
                       "wput2.exe not used with Secure=1: it cannot check the server's certificate",
                       0},
        NotStartedCase{"LoginRefused", "", false,
                       "wput2.exe not started: no FTP control session to confirm its file "
                       "(Login denied",
                       1},
        NotStartedCase{"LoginRefusedToTheControlJustBefore", "", true,
                       "wput2.exe not started: no FTP control session to confirm its file "
                       "(not tried again: Login denied",
                       1}),
    [](const auto& info) { return std::string(info.param.name); });

// A run killed after the server stored the file under its final name,
// before the record says so: the next attempt finds it there and starts no
// uploader.
TEST_F(UploadWputTest, ScriptTheServerHoldsWholeIsNotSentAgain) {
  WriteFtpIni(server_.port());
  const std::string local = MakeCompressedScript("20240105_093000_shop", "abc");
  std::filesystem::create_directory(serverRoot_ / "FX_shop1");
  WriteFile(serverRoot_ / "FX_shop1/20240105_093000_41.gz", "abc");
  SentRecord record(run_.SentRecordPath);
  record.Put({"20240105_093000_shop.gz", *FingerprintOf(local), "20240105_093000_41.gz", false});
  record.Save();
  InstallUploader(CopyingUploaderFor("0"));

  EXPECT_TRUE(UploadFileWPUT(run_, WorkFolder(), "20240105_093000_shop"));

  EXPECT_FALSE(std::filesystem::exists(local));
  EXPECT_FALSE(std::filesystem::exists(arguments_));
  EXPECT_THAT(NamesIn(serverRoot_ / "FX_shop1"), ElementsAre("20240105_093000_41.gz"));
  EXPECT_THAT(RunLog(), ElementsAre(StartsWith("UploadFileWPUT - Start ... "),
                                    "UploadFileWPUT - Already on server ... "
                                    "/FX_shop1/20240105_093000_41.gz",
                                    "UploadFileWPUT - Success & Kill " + local));
}

// Without the record nothing is sent: no uploader starts.
TEST_F(UploadWputTest, NothingIsSentWhenTheRecordCannotBeWritten) {
  WriteFtpIni(server_.port());
  const std::string local = MakeCompressedScript("20240105_093000", "abc");
  InstallUploader(CopyingUploaderFor("0"));
  run_.SentRecordPath = program_ / "missing/SentFiles.dat";

  EXPECT_FALSE(UploadFileWPUT(run_, WorkFolder(), "20240105_093000", kShortLimits));

  EXPECT_EQ(ReadFile(local), "abc");
  EXPECT_FALSE(std::filesystem::exists(arguments_));
  EXPECT_THAT(RunLog(), ElementsAre(StartsWith("UploadFileWPUT - Start ... "),
                                    "UploadFileWPUT - Failure reason ... " + run_.SentRecordPath +
                                        ": cannot be written: No such file or directory"));
}

// Another wput2.exe, started elsewhere, is waited for as well.
TEST_F(UploadWputTest, WaitsForEveryUploaderOfThatName) {
  WriteFtpIni(server_.port());
  MakeCompressedScript("20240105_093000", "abc");
  InstallUploader(CopyingUploaderFor("0"));
  TempFolder elsewhere;
  const std::string otherPath = elsewhere / "wput2.exe";
  Install(otherPath, "#!/bin/sh\nsleep 1\n");
  char* argv[] = {const_cast<char*>(otherPath.c_str()), nullptr};
  pid_t other = 0;
  ASSERT_EQ(posix_spawn(&other, otherPath.c_str(), nullptr, nullptr, argv, environ), 0);

  EXPECT_TRUE(UploadFileWPUT(run_, WorkFolder(), "20240105_093000"));

  const pid_t ended = waitpid(other, nullptr, WNOHANG);
  EXPECT_EQ(ended, other) << "returned while the other uploader still ran";
  if (ended != other) {
    kill(other, SIGKILL);
    waitpid(other, nullptr, 0);
  }
}

// Both transports against one server.
struct TransportCase {
  const char* procedure;
  std::function<bool(const TransferSettings&, const std::string&, const std::string&)> upload;
  bool repliesFirst;  // the FTP control logs the server's reply before the success line
  int deleteStatement;
};

class UndeletableFileTest : public UploadWputTest,
                            public ::testing::WithParamInterface<TransportCase> {};

// The server has the file, so it counts as sent: the leftover is reported and
// nothing is switched. The next attempt finds it confirmed in the record and
// deletes it without sending it again, although the head office has moved
// the server's copy away meanwhile.
TEST_P(UndeletableFileTest, FileThatCannotBeDeletedCountsAsSentAndIsNotSentAgain) {
  const TransportCase& c = GetParam();
  WriteFtpIni(server_.port());
  const std::string local = MakeCompressedScript("20240105_093000", "abc");
  InstallUploader(CopyingUploaderFor("0"));
  EnableDebugReports();
  const std::string procedure = c.procedure;
  {
    UndeletableFolder keep(WorkFolder());
    if (!keep.active()) GTEST_SKIP() << "cannot protect a folder from deletions here";

    EXPECT_TRUE(c.upload(run_, WorkFolder(), "20240105_093000"));
  }

  std::vector<testing::Matcher<std::string>> lines{StartsWith(procedure + " - Start ... ")};
  if (c.repliesFirst) lines.push_back(StartsWith(procedure + " - Response ... "));
  lines.push_back(procedure + " - Success & Kill " + local);
  lines.push_back(StartsWith(procedure + " - Delete failed ... " + local));
  EXPECT_THAT(RunLog(), ElementsAreArray(lines));
  EXPECT_THAT(ReadFile(DefaultLogPath()),
              HasSubstr("]E)frmFerrix->" + procedure + "(aFileName:=20240105_093000)[Erl:=" +
                        std::to_string(c.deleteStatement) + "]"));
  EXPECT_EQ(StoredUploadType(), -9);
  const auto onServer = NamesIn(serverRoot_ / "FX_shop1");
  ASSERT_EQ(onServer.size(), 1u);
  std::filesystem::create_directory(serverRoot_ / "loaded");
  std::filesystem::rename(serverRoot_ / "FX_shop1/" + onServer[0],
                          serverRoot_ / "loaded/" + onServer[0]);

  EXPECT_TRUE(c.upload(run_, WorkFolder(), "20240105_093000"));

  EXPECT_FALSE(std::filesystem::exists(local));
  EXPECT_THAT(NamesIn(serverRoot_ / "FX_shop1"), ElementsAre());
  EXPECT_EQ(RunLog().back(), procedure + " - Success & Kill " + local);
  EXPECT_THAT(RunLog(), Contains(procedure + " - Already on server ... /FX_shop1/" + onServer[0]));
}

INSTANTIATE_TEST_SUITE_P(
    Transports, UndeletableFileTest,
    ::testing::Values(
        TransportCase{"UploadFileINet",
                      [](const TransferSettings& run, const std::string& folder,
                         const std::string& name) { return UploadFileINet(run, folder, name); },
                      true, 9},
        TransportCase{"UploadFileWPUT",
                      [](const TransferSettings& run, const std::string& folder,
                         const std::string& name) { return UploadFileWPUT(run, folder, name); },
                      false, 7}),
    [](const auto& info) { return std::string(info.param.procedure); });

struct UploaderFailureCase {
  const char* name;
  const char* uploader;  // nullptr: no wput2.exe in the program folder
  mode_t ftpIniMode;
  bool refusedSettings;
  const char* reason;       // of the run log's line after "Failure!"
  const char* report = "";  // in the daily log of a debug run
};

class UploadWputFailureTest : public UploadWputTest,
                              public ::testing::WithParamInterface<UploaderFailureCase> {};

TEST_P(UploadWputFailureTest, KeepsTheFileAndSwitchesTheTransport) {
  const UploaderFailureCase& c = GetParam();
  WriteFtpIni(server_.port(), "", c.ftpIniMode);
  const std::string local = MakeCompressedScript("20240105_093000", "abc");
  if (c.uploader) InstallUploader(c.uploader);
  run_.UploadType = 1;
  EnableDebugReports();

  EXPECT_FALSE(UploadFileWPUT(run_, WorkFolder(), "20240105_093000", kShortLimits));

  EXPECT_EQ(ReadFile(local), "abc");
  const auto runLog = RunLog();
  ASSERT_EQ(runLog.size(), c.refusedSettings ? 4u : 3u);
  EXPECT_THAT(runLog.front(), StartsWith("UploadFileWPUT - Start ... 20240105_093000.gz → "));
  EXPECT_EQ(runLog[runLog.size() - 2], "UploadFileWPUT - Failure!");
  EXPECT_EQ(runLog.back(), std::string("UploadFileWPUT - Failure reason ... ") + c.reason);
  EXPECT_EQ(StoredUploadType(), 0);
  EXPECT_EQ(IsProcessExist("wput2.exe", ReportProcessLookup), 0);
  EXPECT_THAT(NamesIn(serverRoot_ / "FX_shop1"), ElementsAre());
  EXPECT_THAT(ReadFile(DefaultLogPath()), HasSubstr(c.report));
}

INSTANTIATE_TEST_SUITE_P(
    Uploaders, UploadWputFailureTest,
    ::testing::Values(
        UploaderFailureCase{"EndsWithFailure", kFailingUploader, 0600, false, "exit status 1"},
        UploaderFailureCase{"EndsWellWithoutStoring", kSucceedingUploader, 0600, false,
                            "the server does not hold the whole file"},
        UploaderFailureCase{"OutlivesTheLimit", kHangingUploader, 0600, false,
                            "timed out after 1000 ms"},
        UploaderFailureCase{"CannotStart", nullptr, 0600, false, "wput2.exe could not be started",
                            "]E)frmFerrix->UploadFileWPUT(aFileName:=20240105_093000)"
                            "[Erl:=4](Eno:=2)"},
        UploaderFailureCase{"SettingsReadableByOthers", kSucceedingUploader, 0644, true,
                            "no usable ftp.ini"}),
    [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace ferrix::test
