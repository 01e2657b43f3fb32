#include <signal.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <sstream>
#include <string>
#include <vector>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "app/ini_accessor.h"
#include "app/run_context.h"
#include "log/log.h"
#include "support/process_name_lock.h"
#include "sysutil/process.h"
#include "transfer/upload.h"
#include "transfer_fixture.h"

extern char** environ;

namespace ferrix::test {
namespace {

using ::testing::ElementsAre;
using ::testing::HasSubstr;
using ::testing::Not;
using ::testing::StartsWith;

// For the uploaders that must fail; the others run with the real limits.
const UploaderLimits kShortLimits{1000, 50, 20};

// Stand-in uploaders: shell scripts named wput2.exe. Copy records the
// arguments and copies the local file into the "server" folder.
std::string CopyingUploader(const std::string& argumentsFile, const std::string& serverFolder,
                            const std::string& pause) {
  return "#!/bin/sh\nprintf '%s\\n' \"$@\" > '" + argumentsFile + "'\nsleep " + pause +
         "\ncp \"$3\" '" + serverFolder + "/'\n";
}
const char kSucceedingUploader[] = "#!/bin/sh\nexit 0\n";
const char kFailingUploader[] = "#!/bin/sh\nexit 1\n";
const char kHangingUploader[] = "#!/bin/sh\nwhile :; do sleep 0.1; done\n";

// Uploaders are found by name machine-wide, so tests that run them take turns.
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
    for (int32_t id; (id = IsProcessExist("wput2.exe")) > 0;) KillProcess(id);
  }

  TempFolder server_;
  const std::string arguments_ = program_ / "arguments.txt";

 private:
  ProcessNameLock lock_{"wput2.exe"};
};

TEST_F(UploadWputTest, UploaderThatEndsWellAfterTwoSecondsSucceeds) {
  WriteFtpIni(2121);
  const std::string bytes = SampleBytes(5000);
  const std::string local = MakeCompressedScript("20240105_093000", bytes);
  InstallUploader(CopyingUploader(arguments_, server_.path(), "2"));

  EXPECT_TRUE(UploadFileWPUT(WorkFolder(), "20240105_093000"));

  EXPECT_EQ(ReadFile(server_ / "20240105_093000.gz"), bytes);
  EXPECT_FALSE(std::filesystem::exists(local));
  const std::string remoteName = AnnouncedRemoteName();
  EXPECT_THAT(remoteName, StartsWith("20240105_093000_"));
  EXPECT_THAT(remoteName, testing::EndsWith("_2.gz"));
  EXPECT_THAT(RunLog(),
              ElementsAre("UploadFileWPUT - Start ... 20240105_093000.gz → /FX_shop1/" + remoteName,
                          "UploadFileWPUT - Success & Kill " + local));
  EXPECT_THAT(Lines(arguments_),
              ElementsAre("-nc", "--reupload", local,
                          "ftp://ferrix:s3cret%40Pw@127.0.0.1:2121//FX_shop1/" + remoteName));
  EXPECT_EQ(StoredUploadType(), -9);
  EXPECT_THAT(ReadFile(Ctx().LogPath), Not(HasSubstr(kPassword)));
}

TEST_F(UploadWputTest, AddressOmitsTheDefaultPortAndSecureForcesTls) {
  WriteFtpIni(21, "Secure=1\r\n");
  const std::string local = MakeCompressedScript("x", "abc");
  InstallUploader(CopyingUploader(arguments_, server_.path(), "0"));

  EXPECT_TRUE(UploadFileWPUT(WorkFolder(), "x"));

  EXPECT_THAT(AnnouncedRemoteName(), StartsWith("x_"));
  EXPECT_THAT(Lines(arguments_),
              ElementsAre("-nc", "--reupload", local,
                          "ftp://ferrix:s3cret%40Pw@127.0.0.1//FX_shop1/" + AnnouncedRemoteName(),
                          "--force-tls"));
}

// Another wput2.exe, started elsewhere, is waited for as well.
TEST_F(UploadWputTest, WaitsForEveryUploaderOfThatName) {
  WriteFtpIni(2121);
  MakeCompressedScript("20240105_093000", "abc");
  InstallUploader(CopyingUploader(arguments_, server_.path(), "0"));
  TempFolder elsewhere;
  const std::string otherPath = elsewhere / "wput2.exe";
  Install(otherPath, "#!/bin/sh\nsleep 1\n");
  char* argv[] = {const_cast<char*>(otherPath.c_str()), nullptr};
  pid_t other = 0;
  ASSERT_EQ(posix_spawn(&other, otherPath.c_str(), nullptr, nullptr, argv, environ), 0);

  EXPECT_TRUE(UploadFileWPUT(WorkFolder(), "20240105_093000"));

  const pid_t ended = waitpid(other, nullptr, WNOHANG);
  EXPECT_EQ(ended, other) << "returned while the other uploader still ran";
  if (ended != other) {
    kill(other, SIGKILL);
    waitpid(other, nullptr, 0);
  }
}

// The uploader succeeded, yet the result is false and nothing is switched:
// the run cycle then tries the other transport.
TEST_F(UploadWputTest, FileThatCannotBeDeletedGivesFalseAfterTheSuccessLine) {
  WriteFtpIni(2121);
  const std::string local = MakeCompressedScript("20240105_093000", "abc");
  InstallUploader(kSucceedingUploader);
  Ctx().DebugLevel = 4;
  UndeletableFolder keep(WorkFolder());
  if (!keep.active()) GTEST_SKIP() << "cannot protect a folder from deletions here";

  EXPECT_FALSE(UploadFileWPUT(WorkFolder(), "20240105_093000"));

  EXPECT_EQ(RunLog().back(), "UploadFileWPUT - Success & Kill " + local);
  EXPECT_THAT(ReadFile(DefaultLogPath()),
              HasSubstr("]E)frmFerrix->UploadFileWPUT(aFileName:=20240105_093000)[Erl:=7]"));
  EXPECT_EQ(StoredUploadType(), -9);
}

struct FailureCase {
  const char* name;
  const char* uploader;  // nullptr: no wput2.exe in the program folder
  mode_t ftpIniMode;
  bool refusedSettings;
  const char* report = "";  // in the daily log of a debug run
};

class UploadWputFailureTest : public UploadWputTest,
                              public ::testing::WithParamInterface<FailureCase> {};

TEST_P(UploadWputFailureTest, KeepsTheFileAndSwitchesTheTransport) {
  const FailureCase& c = GetParam();
  WriteFtpIni(2121, "", c.ftpIniMode);
  const std::string local = MakeCompressedScript("20240105_093000", "abc");
  if (c.uploader) InstallUploader(c.uploader);
  Ctx().UploadType = 1;
  Ctx().DebugLevel = 4;

  EXPECT_FALSE(UploadFileWPUT(WorkFolder(), "20240105_093000", kShortLimits));

  EXPECT_EQ(ReadFile(local), "abc");
  const auto runLog = RunLog();
  ASSERT_EQ(runLog.size(), c.refusedSettings ? 3u : 2u);
  EXPECT_THAT(runLog.front(), StartsWith("UploadFileWPUT - Start ... 20240105_093000.gz → "));
  EXPECT_EQ(runLog.back(), "UploadFileWPUT - Failure!");
  EXPECT_EQ(StoredUploadType(), 0);
  EXPECT_EQ(Ini().File(), Ctx().ConfigIniPath);
  EXPECT_EQ(IsProcessExist("wput2.exe"), 0);
  EXPECT_THAT(ReadFile(DefaultLogPath()), HasSubstr(c.report));
}

INSTANTIATE_TEST_SUITE_P(
    Uploaders, UploadWputFailureTest,
    ::testing::Values(FailureCase{"EndsWithFailure", kFailingUploader, 0600, false},
                      FailureCase{"OutlivesTheLimit", kHangingUploader, 0600, false},
                      FailureCase{"CannotStart", nullptr, 0600, false,
                                  "]E)frmFerrix->UploadFileWPUT(aFileName:=20240105_093000)"
                                  "[Erl:=4](Eno:=2)"},
                      FailureCase{"SettingsReadableByOthers", kSucceedingUploader, 0644, true}),
    [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace ferrix::test
