#include <filesystem>
#include <memory>
#include <string>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "log/log.h"
#include "support/ftp_server_process.h"
#include "sysutil/clock.h"
#include "transfer/sent_record.h"
#include "transfer/upload.h"
#include "transfer/upload_common.h"
#include "transfer_fixture.h"

namespace ferrix::test {
namespace {

using ::testing::ElementsAre;
using ::testing::HasSubstr;
using ::testing::Not;
using ::testing::StartsWith;
using ::testing::UnorderedElementsAreArray;

const char kShortTimeouts[] = "ConnectTimeout=2\r\nResponseTimeout=1\r\nStallTimeout=1\r\n";

class UploadInetTest : public TransferTest {
 protected:
  TempFolder serverRoot_;
};

using UploadNamesTest = TransferTest;

TEST_F(UploadNamesTest, RemoteNameTakesFifteenCharactersAndTheSignedTickCount) {
  const struct {
    const char* aFileName;
    uint32_t tick;
    const char* suffix;
    const char* remoteName;
  } cases[] = {
      {"20240105_093000_extra", 7, ".gz", "20240105_093000_7.gz"},
      {"x", 0xFFFFFFFFu, "_2.gz", "x_-1_2.gz"},
      {"가나다라마바사아자차카타파하거너", 0, ".gz", "가나다라마바사아자차카타파하거_0.gz"},
  };
  for (const auto& c : cases) {
    SetTickSource([&c] { return c.tick; });
    const UploadNames names("/work", c.aFileName, "shop1", c.suffix);
    EXPECT_EQ(names.remoteName, c.remoteName);
    EXPECT_EQ(names.localPath, "/work/" + std::string(c.aFileName) + ".gz");
    EXPECT_EQ(names.startText, std::string(c.aFileName) + ".gz → /FX_shop1/" + c.remoteName);
  }
}

class UploadInetSendTest : public UploadInetTest,
                           public ::testing::WithParamInterface<const char*> {};

// The tick count at 2^31 + 5 reads as a negative number in the remote name.
TEST_P(UploadInetSendTest, StoresTheFileUnderItsRemoteNameAndDeletesIt) {
  FtpServerProcess server(serverRoot_.path(), kUser, kPassword, GetParam());
  WriteFtpIni(server.port());
  const std::string bytes = SampleBytes(200000);
  const std::string local = MakeCompressedScript("20240105_093000_extra", bytes);
  SetTickSource([] { return 0x80000005u; });

  EXPECT_TRUE(UploadFileINet(run_, WorkFolder(), "20240105_093000_extra"));

  EXPECT_EQ(ReadFile(serverRoot_ / "FX_shop1/20240105_093000_-2147483643.gz"), bytes);
  EXPECT_THAT(NamesIn(serverRoot_ / "FX_shop1"), ElementsAre("20240105_093000_-2147483643.gz"));
  EXPECT_FALSE(std::filesystem::exists(local));
  EXPECT_THAT(RunLog(),
              ElementsAre("UploadFileINet - Start ... 20240105_093000_extra.gz → "
                          "/FX_shop1/20240105_093000_-2147483643.gz",
                          "UploadFileINet - Response ... Code: 226, Info: 전송 완료 (200000 bytes)",
                          "UploadFileINet - Success & Kill " + local));
  EXPECT_EQ(StoredUploadType(), -9);
  const std::string transferLog = TransferLog();
  EXPECT_THAT(transferLog, HasSubstr("> PASS ****"));
  EXPECT_THAT(transferLog, HasSubstr("< 226 Transfer complete."));
  EXPECT_THAT(transferLog, HasSubstr("> RNTO /FX_shop1/20240105_093000_-2147483643.gz"));
  EXPECT_THAT(transferLog, Not(HasSubstr(kPassword)));
}

// A server that cannot tell a file's size is taken at its confirmation.
INSTANTIATE_TEST_SUITE_P(Servers, UploadInetSendTest, ::testing::Values("healthy", "no-size"));

// "Failure!", then the line that says why, and no password in it.
void ExpectFailureWithReason(const std::vector<std::string>& runLog) {
  ASSERT_GE(runLog.size(), 2u);
  EXPECT_EQ(runLog[runLog.size() - 2], "UploadFileINet - Failure!");
  EXPECT_THAT(runLog.back(), StartsWith("UploadFileINet - Failure reason ... "));
  EXPECT_GT(runLog.back().size(), std::string("UploadFileINet - Failure reason ... ").size());
  EXPECT_THAT(runLog.back(), Not(HasSubstr(kPassword)));
}

struct InetFailureCase {
  const char* name;
  const char* mode;  // server behaviour; nullptr: no server listens
  const char* serverPassword;
  int32_t uploadTypeAtStart;
  const char* evidence;  // in the transfer log: why it failed
  size_t bytes = 200000;
  const char* extraSettings = "";
};

class UploadInetFailureTest : public UploadInetTest,
                              public ::testing::WithParamInterface<InetFailureCase> {};

TEST_P(UploadInetFailureTest, KeepsTheFileAndSwitchesTheTransport) {
  const InetFailureCase& c = GetParam();
  std::unique_ptr<FtpServerProcess> server;
  if (c.mode)
    server =
        std::make_unique<FtpServerProcess>(serverRoot_.path(), kUser, c.serverPassword, c.mode);
  WriteFtpIni(server ? server->port() : ClosedPort(),
              std::string(kShortTimeouts) + c.extraSettings);
  const std::string bytes = SampleBytes(c.bytes);
  const std::string local = MakeCompressedScript("20240105_093000", bytes);
  run_.UploadType = c.uploadTypeAtStart;
  EnableDebugReports();  // error reports too must not carry the password

  EXPECT_FALSE(UploadFileINet(run_, WorkFolder(), "20240105_093000"));

  EXPECT_EQ(ReadFile(local), bytes);
  // Nothing under a final name, and what arrived in part is deleted again.
  EXPECT_THAT(NamesIn(serverRoot_ / "FX_shop1"), ElementsAre());
  const auto runLog = RunLog();
  ASSERT_FALSE(runLog.empty());
  EXPECT_THAT(runLog.front(), HasSubstr("UploadFileINet - Start ... 20240105_093000.gz → "));
  ExpectFailureWithReason(runLog);
  for (const std::string& line : runLog) EXPECT_THAT(line, Not(HasSubstr("완료")));
  EXPECT_EQ(StoredUploadType(), (c.uploadTypeAtStart + 1) % 2);
  const std::string transferLog = TransferLog();
  EXPECT_THAT(transferLog, HasSubstr(c.evidence));
  EXPECT_THAT(transferLog, Not(HasSubstr(kPassword)));
  EXPECT_THAT(ReadFile(run_.LogPath), Not(HasSubstr(kPassword)));
  EXPECT_THAT(ReadFile(DefaultLogPath()), Not(HasSubstr(kPassword)));
}

INSTANTIATE_TEST_SUITE_P(
    Servers, UploadInetFailureTest,
    ::testing::Values(
        InetFailureCase{"WrongPassword", "healthy", "other-password", 0, "< 530"},
        InetFailureCase{"ServerDown", nullptr, kPassword, 0, "! (7) "},
        InetFailureCase{"StoreRefused", "refuse-store", kPassword, 1, "< 550 Store refused."},
        // More than the socket buffers take: the send itself stalls.
        InetFailureCase{"StallsMidTransfer", "stall", kPassword, 0, "Operation too slow", 16000000},
        // All in the socket buffers: the confirmation never comes.
        InetFailureCase{"NeverConfirms", "stall", kPassword, 0, "response timeout"},
        InetFailureCase{"AnswersNonsense", "garbage", kPassword, 0, "response timeout"},
        InetFailureCase{"StoresAShorterFile", "short-store", kPassword, 0, "< 213 100000"},
        InetFailureCase{"DropsTheSessionPartway", "drop", kPassword, 0, "! (55) ", 16000000},
        InetFailureCase{"RefusesTheRename", "refuse-rename", kPassword, 0, "< 550 Rename refused."},
        // Within the stall limit, but 100,000 bytes at 2,000 bytes/s would
        // take 50 s: the deadline of 1 s + 100,000 / 20,000 s ends it.
        InetFailureCase{"TricklesPastTheDeadline", "trickle", kPassword, 0, "! (28) ", 100000,
                        "MinSendRate=20000\r\n"}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(UploadInetTest, SecureSettingNeverLogsInWithoutTls) {
  FtpServerProcess server(serverRoot_.path(), kUser, kPassword);
  WriteFtpIni(server.port(), std::string("Secure=1\r\n") + kShortTimeouts);
  MakeCompressedScript("20240105_093000", SampleBytes(1000));

  EXPECT_FALSE(UploadFileINet(run_, WorkFolder(), "20240105_093000"));

  const std::string transferLog = TransferLog();
  EXPECT_THAT(transferLog, HasSubstr("> AUTH TLS"));
  EXPECT_THAT(transferLog, Not(HasSubstr("PASS")));
  ExpectFailureWithReason(RunLog());
}

struct EarlierCase {
  const char* name;
  const char* recorded;    // the record's state for the file; "" when it holds none
  bool sameCrc;            // the entry's CRC-32 is the local file's
  const char* storedName;  // in the shop's server folder beforehand; "" when none
  size_t storedBytes;      // of the 3,000 local bytes
  bool sendsAgain;
};

class UploadInetEarlierTest : public UploadInetTest,
                              public ::testing::WithParamInterface<EarlierCase> {};

// The record of sent files decides, not a name on the server: a file it
// holds as confirmed is not sent again even when the head office has moved
// it away; one it holds as being sent is looked for under the final name that
// attempt gave it; a server file with the same time stamp and size that the
// record does not hold is another script.
TEST_P(UploadInetEarlierTest, RecordOfSentFilesDecidesWhetherTheFileGoesAgain) {
  const EarlierCase& c = GetParam();
  FtpServerProcess server(serverRoot_.path(), kUser, kPassword);
  WriteFtpIni(server.port());
  const std::string bytes = SampleBytes(3000);
  const std::string local = MakeCompressedScript("20240105_093000_shop", bytes);
  std::filesystem::create_directory(serverRoot_ / "FX_shop1");
  if (*c.storedName) {
    WriteFile(serverRoot_ / "FX_shop1/" + c.storedName, std::string(c.storedBytes, 'x'));
  }
  if (*c.recorded) {
    FileFingerprint fingerprint = *FingerprintOf(local);
    if (!c.sameCrc) fingerprint.crc32 ^= 1;
    SentRecord record(run_.SentRecordPath);
    record.Put({"20240105_093000_shop.gz", fingerprint, "20240105_093000_12.gz",
                std::string(c.recorded) == "confirmed"});
    record.Save();
  }
  SetTickSource([] { return 77u; });

  EXPECT_TRUE(UploadFileINet(run_, WorkFolder(), "20240105_093000_shop"));

  EXPECT_FALSE(std::filesystem::exists(local));
  std::vector<std::string> before;
  if (*c.storedName) before.push_back(c.storedName);
  const auto onServer = NamesIn(serverRoot_ / "FX_shop1");
  const auto runLog = RunLog();
  if (c.sendsAgain) {
    before.push_back("20240105_093000_77.gz");
    EXPECT_THAT(onServer, UnorderedElementsAreArray(before));
    EXPECT_EQ(ReadFile(serverRoot_ / "FX_shop1/20240105_093000_77.gz"), bytes);
    EXPECT_THAT(runLog, ElementsAre(StartsWith("UploadFileINet - Start ... "),
                                    StartsWith("UploadFileINet - Response ... Code: 226"),
                                    "UploadFileINet - Success & Kill " + local));
  } else {
    EXPECT_EQ(onServer, before);
    EXPECT_THAT(runLog, ElementsAre(StartsWith("UploadFileINet - Start ... "),
                                    "UploadFileINet - Already on server ... "
                                    "/FX_shop1/20240105_093000_12.gz",
                                    "UploadFileINet - Success & Kill " + local));
  }
  // Deleted locally, the file leaves the record.
  EXPECT_EQ(ReadFile(run_.SentRecordPath), "SentFiles 1\nend\n");
}

INSTANTIATE_TEST_SUITE_P(
    Files, UploadInetEarlierTest,
    ::testing::Values(
        EarlierCase{"OfTheSameStampAndSizeNotRecorded", "", true, "20240105_093000_12.gz", 3000,
                    true},
        EarlierCase{"ConfirmedAndMovedAwayByTheHeadOffice", "confirmed", true, "", 0, false},
        EarlierCase{"ConfirmedForAnotherFileOfItsName", "confirmed", false, "", 0, true},
        EarlierCase{"BeingSentAndStoredWhole", "sending", true, "20240105_093000_12.gz", 3000,
                    false},
        EarlierCase{"BeingSentAndStoredShorter", "sending", true, "20240105_093000_12.gz", 2999,
                    true},
        EarlierCase{"BeingSentAndStoredUnderATemporaryName", "sending", true,
                    "20240105_093000_12.gz.part", 3000, true},
        EarlierCase{"BeingSentAndNotStored", "sending", true, "", 0, true}),
    [](const auto& info) { return std::string(info.param.name); });

// Without the record nothing is sent: a run cut short could not tell its
// own upload from another file afterwards.
TEST_F(UploadInetTest, NothingIsSentWhenTheRecordCannotBeWritten) {
  FtpServerProcess server(serverRoot_.path(), kUser, kPassword);
  WriteFtpIni(server.port());
  const std::string local = MakeCompressedScript("20240105_093000", "abc");
  run_.SentRecordPath = program_ / "missing/SentFiles.dat";

  EXPECT_FALSE(UploadFileINet(run_, WorkFolder(), "20240105_093000"));

  EXPECT_EQ(ReadFile(local), "abc");
  EXPECT_TRUE(std::filesystem::is_empty(serverRoot_ / "FX_shop1"));
  ExpectFailureWithReason(RunLog());
  EXPECT_THAT(RunLog().back(), HasSubstr(run_.SentRecordPath + ": cannot be written: "));
}

// A damaged record counts as empty: the file is rather sent again than lost.
TEST_F(UploadInetTest, DamagedRecordIsNotedAndTheFileIsSent) {
  FtpServerProcess server(serverRoot_.path(), kUser, kPassword);
  WriteFtpIni(server.port());
  const std::string local = MakeCompressedScript("20240105_093000", "abc");
  WriteFile(run_.SentRecordPath, "SentFiles 1\nconfirmed\t3\t00000000\t20240105_093000_1.gz\t");
  SetTickSource([] { return 5u; });

  EXPECT_TRUE(UploadFileINet(run_, WorkFolder(), "20240105_093000"));

  EXPECT_THAT(NamesIn(serverRoot_ / "FX_shop1"), ElementsAre("20240105_093000_5.gz"));
  EXPECT_THAT(RunLog(), ElementsAre(StartsWith("UploadFileINet - Start ... "),
                                    "UploadFileINet - Sent record unreadable ... " +
                                        run_.SentRecordPath + ": damaged, no end line",
                                    StartsWith("UploadFileINet - Response ... Code: 226"),
                                    "UploadFileINet - Success & Kill " + local));
  EXPECT_EQ(ReadFile(run_.SentRecordPath), "SentFiles 1\nend\n");
}

TEST_F(UploadInetTest, MissingLocalFileFailsWithItsErrorReport) {
  FtpServerProcess server(serverRoot_.path(), kUser, kPassword);
  WriteFtpIni(server.port());
  EnableDebugReports();

  EXPECT_FALSE(UploadFileINet(run_, WorkFolder(), "20240105_093000"));

  EXPECT_THAT(
      ReadFile(DefaultLogPath()),
      HasSubstr("]E)frmFerrix->UploadFileINet(aFileName:=20240105_093000)[Erl:=4](Eno:=26)"));
  ExpectFailureWithReason(RunLog());
  EXPECT_EQ(StoredUploadType(), 1);
  EXPECT_TRUE(std::filesystem::is_empty(serverRoot_ / "FX_shop1"));
}

}  // namespace
}  // namespace ferrix::test
