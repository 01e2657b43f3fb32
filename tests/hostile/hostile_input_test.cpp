// Hostile and broken input, end to end. Each case runs the real ferrix on the
// demo shop under one fault, looks for the run-log line that tells the shop's
// staff what is wrong, checks that no row was marked without its statements,
// repairs the fault and checks that the next run sends everything.
#include <fcntl.h>
#include <sys/mount.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstring>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "app/ini_accessor.h"
#include "hostile_shop.h"
#include "support/sqlite_file.h"
#include "sysutil/text_codec.h"

namespace ferrix::test {
namespace {

namespace fs = std::filesystem;
using ::testing::AllOf;
using ::testing::Contains;
using ::testing::HasSubstr;

// The first bytes of a real Access file, as a shop may have copied one over
// its database.
std::string AccessFileBytes() {
  std::string bytes("\x00\x01\x00\x00Standard Jet DB\x00", 20);
  bytes.resize(4096, '\0');
  return bytes;
}

class NotADatabase : public HostileShop, public testing::WithParamInterface<const char*> {};

TEST_P(NotADatabase, IsNamedInTheRunLogAndTheRepairedShopLosesNothing) {
  ServeFtp();
  const std::string path = Path(GetParam());
  const std::string database = ReadFile(path);
  WriteFile(path, AccessFileBytes());

  const std::vector<std::string> texts = RunFerrix(kExitErrorsReported);
  ExpectRunEnded(texts);
  // It goes to the Access driver, which this machine lacks: the run log says so.
  EXPECT_THAT(texts, Contains(AllOf(HasSubstr("E)JetOpenDB[0]" + path + ": (3151) "),
                                    HasSubstr("Microsoft Access Driver"))));

  WriteFile(path, database);
  ExpectMarkedRowsHaveStatements();
  ExpectRepairedRunSendsEverything();
}

INSTANTIATE_TEST_SUITE_P(ShopDatabases, NotADatabase, testing::Values("data.mdb", "config.mdb"),
                         [](const auto& info) {
                           std::string name = info.param;
                           std::ranges::replace(name, '.', '_');
                           return name;
                         });

// The day's summary is computed from data.mdb; sent without it, it would
// replace the head office's figures of the day with zeros.
TEST_F(HostileShop, DaySummaryIsNotSentWithoutItsFigures) {
  ServeFtp();
  WriteFile(Path("data.mdb"), AccessFileBytes());
  ExpectRunEnded(RunFerrix(kExitErrorsReported));
  EXPECT_EQ(UploadedRows().InsertCount("DailyDataTB"), 0u);
}

// An open transaction of another writer, such as the point-of-sale program.
class OtherWriter {
 public:
  explicit OtherWriter(const std::string& path) : database_(path) {
    database_.Execute("BEGIN EXCLUSIVE");
  }

 private:
  SqliteFile database_;  // closing ends the transaction, which wrote nothing
};

// The database layer waits 5 s for a lock; this one is held for 10 s.
TEST_F(HostileShop, DatabaseLockedByAnotherWriterNeitherHangsTheRunNorLosesARow) {
  ServeFtp();
  const std::string path = Path("data.mdb");
  std::optional<int> status;
  {
    std::optional<OtherWriter> writer(std::in_place, path);
    Child run = folder_.Start(folder_.Ferrix(), {}, "");
    run.Wait(std::chrono::seconds(10));
    writer.reset();
    status = run.Wait(std::chrono::seconds(60));
  }
  EXPECT_EQ(status, kExitErrorsReported) << "no status: the run hangs";
  const std::vector<std::string> texts = folder_.RunLogTexts();
  ExpectRunEnded(texts);
  EXPECT_THAT(texts, Contains("E)JetOpenDB[0]" + path + ": (5) database is locked"));
  ExpectMarkedRowsHaveStatements();

  ExpectRepairedRunSendsEverything();
}

// A tmpfs of 64 KiB mounted on the work folder for the test.
class SmallFileSystem {
 public:
  explicit SmallFileSystem(const std::string& path) : path_(path) {
    fs::create_directories(path);
    if (mount("tmpfs", path.c_str(), "tmpfs", 0, "size=64k") != 0) error_ = errno;
  }
  ~SmallFileSystem() {
    if (mounted()) umount2(path_.c_str(), MNT_DETACH);
  }
  SmallFileSystem(const SmallFileSystem&) = delete;
  SmallFileSystem& operator=(const SmallFileSystem&) = delete;

  bool mounted() const { return error_ == 0; }
  std::string error() const { return std::strerror(error_); }

  // Fills it with a hidden file, which the program does not look at, up to
  // room bytes.
  void Fill(off_t room) const {
    const int fd = open(Filler().c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    ASSERT_GE(fd, 0) << std::strerror(errno);
    const std::string block(4096, '\0');
    off_t size = 0;
    for (ssize_t written; (written = write(fd, block.data(), block.size())) > 0;) size += written;
    EXPECT_EQ(errno, ENOSPC);
    EXPECT_EQ(ftruncate(fd, size - room), 0);
    close(fd);
  }
  void Free() const { fs::remove(Filler()); }

 private:
  std::string Filler() const { return path_ + "/.filler"; }

  std::string path_;
  int error_ = 0;
};

// Free bytes left in the work folder: none at all, or one page, which the
// script outgrows in the middle of a run.
class FullWorkFolder : public HostileShop, public testing::WithParamInterface<off_t> {};

TEST_P(FullWorkFolder, MarksNoRowWithoutItsStatementsAndTheNextRunSendsEverything) {
  const SmallFileSystem work(WorkFolder());
  if (!work.mounted()) GTEST_SKIP() << "mounting a tmpfs is not permitted: " << work.error();
  ServeFtp();
  work.Fill(GetParam());

  EXPECT_THAT(RunUnderFault(kExitFilesWaiting), Contains("   No space left on device"));

  work.Free();
  ExpectRepairedRunSendsEverything();
}

INSTANTIATE_TEST_SUITE_P(Room, FullWorkFolder, testing::Values(0, 4096),
                         [](const auto& info) { return "Bytes" + std::to_string(info.param); });

const std::string kByteOrderMark = "\xEF\xBB\xBF";

class Utf8ConfigIni : public HostileShop, public testing::WithParamInterface<std::string> {};

TEST_P(Utf8ConfigIni, IsReadAsUtf8) {
  ServeFtp();
  const std::string path = Path("config.ini");
  WriteFile(path, GetParam() + FromAnsi(ReadFile(path)));

  const std::vector<std::string> texts = RunFerrix();
  ASSERT_FALSE(texts.empty()) << "no run log: the settings were not understood";
  ExpectRunEnded(texts);
  ExpectEverythingSent();
  EXPECT_EQ(UploadedRows().Keys("SellingTB", {"SL_SANGHO"}), std::set<std::string>{kTradeName});
}

INSTANTIATE_TEST_SUITE_P(ByteOrderMark, Utf8ConfigIni, testing::Values("", kByteOrderMark),
                         [](const auto& info) { return info.param.empty() ? "Without" : "With"; });

class MarkerNotADate : public HostileShop, public testing::WithParamInterface<const char*> {};

TEST_P(MarkerNotADate, IsLoggedAndTheRunGoesOn) {
  ServeFtp();
  const std::string marker = GetParam();
  WriteFile(Path("MJob.ini"), ToAnsi("[UPLOAD]\r\nUploadMaking=" + marker + "\r\n"));

  const std::vector<std::string> texts = RunFerrix();

  ExpectRunEnded(texts);
  EXPECT_THAT(texts, Contains("[Mjob] 생성시간 형식 오류 ... " + marker));
  ExpectEverythingSent();
  const IniAccessor mjob(Path("MJob.ini"));
  EXPECT_EQ(mjob.ReadValue("UPLOAD", "UploadMaking", Value("<missing>")), Value(""));
}

INSTANTIATE_TEST_SUITE_P(Markers, MarkerNotADate,
                         testing::Values("어제 저녁", "2024-02-30 10:00:00"),
                         [](const auto& info) { return "Marker" + std::to_string(info.index); });

TEST_F(HostileShop, FtpIniReadableByOthersIsRefusedKeptAndUsedOnceRepaired) {
  ServeFtp();
  const std::string ftpIni = Path("ftp.ini");
  chmod(ftpIni.c_str(), 0644);
  const std::string settings = ReadFile(ftpIni);

  const std::vector<std::string> texts = RunUnderFault(kExitFilesWaiting);

  EXPECT_THAT(texts, Contains("FTP 설정 파일 권한 오류 ... " + ftpIni + " (chmod 600)"));
  ExpectScriptKept(texts);
  EXPECT_EQ(ReadFile(ftpIni), settings);

  chmod(ftpIni.c_str(), 0600);
  ExpectRepairedRunSendsEverything();
  ExpectPasswordInNoLog();
}

TEST_F(HostileShop, GarbageFromTheServerFailsTheUploadAndKeepsTheScript) {
  ServeFtp("garbage");

  const std::vector<std::string> texts = RunUnderFault(kExitFilesWaiting);

  EXPECT_THAT(texts, Contains("UploadFileINet - Failure!"));
  ExpectScriptKept(texts);
  const std::string runLog = folder_.RunLogPath();
  const std::string transferLog = runLog.substr(0, runLog.size() - 5) + "INet.log";
  EXPECT_THAT(FromAnsi(ReadFile(transferLog)), HasSubstr("] ! (")) << "the reason";

  ServeFtp();
  ExpectRepairedRunSendsEverything();
  ExpectPasswordInNoLog();
}

}  // namespace
}  // namespace ferrix::test
