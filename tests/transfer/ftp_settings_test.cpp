#include "transfer/ftp_settings.h"

#include <filesystem>
#include <string>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "support/ftp_server_process.h"
#include "transfer/upload.h"
#include "transfer_fixture.h"

namespace ferrix::test {
namespace {

using ::testing::ElementsAre;
using ::testing::HasSubstr;
using ::testing::Not;

using FtpSettingsTest = TransferTest;

TEST_F(FtpSettingsTest, ReadsEveryKeyWithItsDefault) {
  WriteFtpIniText("[FTP]\r\nServer=10.0.0.7\r\nUser=shop\r\nPassword=pw\r\n", 0600);
  const auto defaults = ReadFtpSettings(run_.FtpIni, run_.LogPath);
  ASSERT_TRUE(defaults);
  EXPECT_EQ(defaults->Server, "10.0.0.7");
  EXPECT_EQ(defaults->User, "shop");
  EXPECT_EQ(defaults->Password, "pw");
  EXPECT_EQ(defaults->Port, 21);
  EXPECT_FALSE(defaults->Secure);
  EXPECT_EQ(defaults->Timeouts.connectSeconds, 20);
  EXPECT_EQ(defaults->Timeouts.responseSeconds, 60);
  EXPECT_EQ(defaults->Timeouts.stallSeconds, 60);

  WriteFtpIniText(
      "[FTP]\r\nServer=10.0.0.7\r\nPort=2121\r\nUser=shop\r\nPassword=pw\r\nSecure=1\r\n"
      "ConnectTimeout=5\r\nResponseTimeout=6\r\nStallTimeout=7\r\n",
      0400);
  const auto set = ReadFtpSettings(run_.FtpIni, run_.LogPath);
  ASSERT_TRUE(set);
  EXPECT_EQ(set->Port, 2121);
  EXPECT_TRUE(set->Secure);
  EXPECT_EQ(set->Timeouts.connectSeconds, 5);
  EXPECT_EQ(set->Timeouts.responseSeconds, 6);
  EXPECT_EQ(set->Timeouts.stallSeconds, 7);
  EXPECT_THAT(ReadFile(run_.LogPath), Not(HasSubstr("pw")));
}

struct RefusalCase {
  const char* name;
  const char* extraLines;  // nullptr: no ftp.ini at all
  mode_t mode;
  const char* linePrefix;  // the run-log line: prefix + path of ftp.ini + suffix
  const char* lineSuffix;
};

class FtpSettingsRefusalTest : public TransferTest,
                               public ::testing::WithParamInterface<RefusalCase> {};

// A healthy server waits, so only the refusal can keep the file from it.
TEST_P(FtpSettingsRefusalTest, SendsNothingAndSaysWhy) {
  const RefusalCase& c = GetParam();
  TempFolder serverRoot;
  FtpServerProcess server(serverRoot.path(), kUser, kPassword);
  if (c.extraLines) WriteFtpIni(server.port(), c.extraLines, c.mode);
  MakeCompressedScript("20240105_093000", SampleBytes(1000));

  EXPECT_FALSE(UploadFileINet(run_, WorkFolder(), "20240105_093000"));

  const auto runLog = RunLog();
  ASSERT_EQ(runLog.size(), 4u);
  EXPECT_EQ(runLog[1], c.linePrefix + run_.FtpIni.Path + c.lineSuffix);
  EXPECT_EQ(runLog[2], "UploadFileINet - Failure!");
  EXPECT_EQ(runLog[3], "UploadFileINet - Failure reason ... no usable ftp.ini");
  EXPECT_EQ(StoredUploadType(), 1);
  EXPECT_TRUE(std::filesystem::is_empty(serverRoot.path()));
  EXPECT_THAT(ReadFile(run_.LogPath), Not(HasSubstr(kPassword)));
}

INSTANTIATE_TEST_SUITE_P(
    Files, FtpSettingsRefusalTest,
    ::testing::Values(
        RefusalCase{"ReadableByOthers", "", 0604, "FTP 설정 파일 권한 오류 ... ", " (chmod 600)"},
        RefusalCase{"ReadableByGroup", "", 0640, "FTP 설정 파일 권한 오류 ... ", " (chmod 600)"},
        RefusalCase{"Missing", nullptr, 0600, "FTP 설정 파일 없음 ... ", ""},
        RefusalCase{"UnusableTimeout", "StallTimeout=0\r\n", 0600, "FTP 설정 값 오류 ... ",
                    " [FTP] StallTimeout"}),
    [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace ferrix::test
