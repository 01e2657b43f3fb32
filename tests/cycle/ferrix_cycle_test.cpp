// Whole runs of the real ferrix without a display, in a temporary program
// folder with the system gzip as gzip.exe, a stand-in wput2.exe that always
// fails, and the loopback FTP server.
#include <signal.h>
#include <zlib.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <filesystem>
#include <optional>
#include <ostream>
#include <string>
#include <thread>
#include <vector>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "app/ini_accessor.h"
#include "app/run_cycle.h"
#include "cycle_helpers.h"
#include "db/convert.h"
#include "log/log.h"
#include "support/ftp_server_process.h"
#include "support/process_name_lock.h"
#include "support/program_folder.h"
#include "sysutil/process.h"
#include "sysutil/text_codec.h"

namespace ferrix::test {
namespace {

namespace fs = std::filesystem;
using ::testing::AllOf;
using ::testing::Contains;
using ::testing::ElementsAre;
using ::testing::EndsWith;
using ::testing::HasSubstr;
using ::testing::IsEmpty;
using ::testing::Not;
using ::testing::StartsWith;
using ::testing::UnorderedElementsAre;

const char kUser[] = "ferrix";
const char kPassword[] = "Pw-7Qz@x";
const char kWrongPassword[] = "Wrong-4Kd@y";
const char kFailingUploader[] = "#!/bin/sh\nexit 1\n";
const char kUploaderFailed[] = "UploadFileWPUT - Failure reason ... exit status 1";

const char kNothingNew[] = "Ferrix.exe ... 새로운 발생이 없음  !!!!!!!!!!";
const char kCompressed[] = "SQL 압축 ... gzip.exe";
const char kDone[] = "Ferrix.exe ... UPLOAD DONE !!!!!!!!!!";
const char kSummary[] = "Ferrix.exe ... SUMMARY rows ";
const char kNoRows[] =
    "Ferrix.exe ... SUMMARY rows SellingTB 0, Selling_ItemTB 0, CardItemTB 0, "
    "CustomerSellingTB 0, EmployeeItemTB 0, DailyDataTB 0";
const char kScript[] = "Insert Into A (1);\r\n# END #\r\n";
const char kPendingName[] = "20240105_093000_가게.txt";

// The local time as the program stamps it: "YYYYMMDD_hhmmss", or with a
// format of its own.
std::string LocalStamp(std::chrono::seconds offset = {}, const char* format = "%Y%m%d_%H%M%S") {
  const std::time_t t = std::time(nullptr) + offset.count();
  std::tm local{};
  localtime_r(&t, &local);
  char text[32];
  std::strftime(text, sizeof text, format, &local);
  return text;
}

// The lines after the first one equal to text; empty when there is none.
std::vector<std::string> LinesAfter(const std::vector<std::string>& lines,
                                    const std::string& text) {
  auto found = std::ranges::find(lines, text);
  return found == lines.end() ? std::vector<std::string>{}
                              : std::vector<std::string>(found + 1, lines.end());
}

// The lines of the cycle and the transports after compression, without the
// server replies, which differ from one failure to the next.
std::vector<std::string> UploadStage(const std::vector<std::string>& lines) {
  std::vector<std::string> stage = LinesAfter(lines, kCompressed);
  std::erase_if(stage,
                [](const std::string& line) { return line.find(" - Response ") != line.npos; });
  return stage;
}

// "first 15 characters of the base name" + "_" + signed tick + ".gz"
bool IsRemoteName(const std::string& name, const std::string& first15) {
  if (!name.starts_with(first15 + "_") || !name.ends_with(".gz")) return false;
  std::string tick = name.substr(first15.size() + 1, name.size() - first15.size() - 4);
  if (tick.starts_with("-")) tick.erase(0, 1);
  return IsDigits(tick);
}

class CycleRun : public testing::Test {
 protected:
  explicit CycleRun(const std::string& shopOptions = "--empty") {
    EXPECT_TRUE(MakeShop(folder_.path(), "--trade-name 가게 " + shopOptions));
    fs::create_symlink(FindProgram("gzip"), folder_ / "gzip.exe");
    InstallScript(folder_ / "wput2.exe", kFailingUploader);
    fs::create_directory(folder_ / "AutoLoadData");
  }

  std::string Work(const std::string& name) const { return folder_ / ("AutoLoadData/" + name); }
  void WriteWork(const std::string& name, const std::string& bytes) const {
    WriteFile(Work(name), ToAnsi(bytes));
  }
  std::vector<std::string> WorkFiles() const {
    std::vector<std::string> names;
    for (const auto& entry : fs::directory_iterator(folder_ / "AutoLoadData")) {
      names.push_back(entry.path().filename().string());
    }
    return names;
  }

  void WriteFtpIni(int port, const std::string& password = kPassword) const {
    const std::string path = folder_ / "ftp.ini";
    WriteFile(path, "[FTP]\r\nServer=127.0.0.1\r\nPort=" + std::to_string(port) +
                        "\r\nUser=" + kUser + "\r\nPassword=" + password +
                        "\r\nConnectTimeout=2\r\nResponseTimeout=2\r\nStallTimeout=1\r\n");
    fs::permissions(path, fs::perms::owner_read | fs::perms::owner_write);
  }

  void WriteIni(const std::string& name, const std::string& text) const {
    WriteFile(folder_ / name, ToAnsi(text));
  }
  int32_t StoredUploadType() const {
    return ToLng(
        IniAccessor(folder_ / "iniUPLOAD.ini").ReadValue("Upload", "UploadType", Value(-9)));
  }

  // Runs ferrix once and gives the texts it added to the run log, but for
  // the exit line that every run ends with.
  std::vector<std::string> RunFerrix(const std::vector<std::string>& args = {},
                                     ExitStatus expected = kExitDone) const {
    const size_t before = folder_.RunLogTexts().size();
    const RunResult run = folder_.Run(folder_.Ferrix(), args);
    EXPECT_EQ(run.status, expected) << run.err;
    std::vector<std::string> texts = folder_.RunLogTexts();
    texts.erase(texts.begin(),
                texts.begin() + static_cast<std::ptrdiff_t>(std::min(before, texts.size())));
    const std::string exitLine = "Ferrix.exe ... EXIT " + std::to_string(expected);
    EXPECT_THAT(texts, Contains(exitLine));
    if (!texts.empty() && texts.back() == exitLine) texts.pop_back();
    return texts;
  }

  // The server's copy of the file whose FTP upload began with startText;
  // empty when no such upload was announced.
  std::string ServerPath(const std::vector<std::string>& lines,
                         const std::string& startText) const {
    const std::string start = "UploadFileINet - Start ... " + startText + " → ";
    for (const std::string& line : lines) {
      if (line.starts_with(start)) return serverRoot_.path() + line.substr(start.size());
    }
    return "";
  }

  static std::string Gunzip(const std::string& path) {
    const TempFolder output;
    {
      Child gzip(FindProgram("gzip"), {"-dc", path}, EnvironmentWithDisplay(""), output / "out",
                 output / "err");
      EXPECT_EQ(gzip.Wait(std::chrono::seconds(10)), 0) << path;
    }
    return ReadFile(output / "out");
  }

  // Every log of the program folder (run log, transfer log, daily log) as UTF-8.
  std::string AllLogs() const {
    std::string logs;
    for (const std::string& name : folder_.FileNames()) {
      if (name.ends_with(".log")) logs += FromAnsi(ReadFile(folder_ / name));
    }
    return logs;
  }
  void ExpectNoPasswordInTheLogs() const {
    const std::string logs = AllLogs();
    for (const std::string password : {kPassword, kWrongPassword}) {
      // The part before "@" also catches the password percent-encoded in an address.
      EXPECT_THAT(logs, Not(HasSubstr(password.substr(0, password.find('@')))));
    }
  }

  ProgramFolder folder_;  // first: holds the turn for gzip.exe
  ProcessNameLock uploaderLock_{"wput2.exe"};
  TempFolder serverRoot_;
};

class PendingSales : public CycleRun {
 protected:
  PendingSales() : CycleRun("--days 1 --sales-per-day 3") {}
};

TEST_F(PendingSales, ScriptArrivesCompressedUnderItsStampAndIsGoneLocally) {
  const FtpServerProcess server(serverRoot_.path(), kUser, kPassword);
  WriteFtpIni(server.port());

  const std::string earliest = LocalStamp();
  const std::vector<std::string> log = RunFerrix();
  const std::string latest = LocalStamp();

  ASSERT_GE(log.size(), 3u);
  EXPECT_EQ(log[1], "Ferrix.exe ... START (Periodic task)");
  EXPECT_THAT(log, Contains("MakeSQL ... START"));
  const std::vector<std::string> stage = LinesAfter(log, "MakeSQL ... END");
  ASSERT_EQ(stage.size(), 6u) << testing::PrintToString(log);
  EXPECT_EQ(stage[0], kCompressed);
  const std::string startPrefix = "UploadFileINet - Start ... ";
  ASSERT_THAT(stage[1], StartsWith(startPrefix));
  const std::string announced = stage[1].substr(startPrefix.size());
  const std::string stamp = announced.substr(0, 15);
  EXPECT_GE(stamp, earliest);
  EXPECT_LE(stamp, latest);
  const std::string script = stamp + "_가게.txt";
  const std::string remoteFolder = " → /FX_s1/";
  ASSERT_THAT(announced, StartsWith(script + ".gz" + remoteFolder));
  const std::string remoteName = announced.substr(script.size() + 3 + remoteFolder.size());
  EXPECT_TRUE(IsRemoteName(remoteName, stamp)) << remoteName;
  EXPECT_THAT(stage[2], AllOf(StartsWith("UploadFileINet - Response ... Code: 226, Info: "),
                              HasSubstr("완료")));
  EXPECT_EQ(stage[3], "UploadFileINet - Success & Kill " + Work(script + ".gz"));
  EXPECT_EQ(stage[5], kDone);

  const std::string sent = FromAnsi(Gunzip(serverRoot_ / ("FX_s1/" + remoteName)));
  EXPECT_THAT(sent, StartsWith("Insert Into SellingTB ("));
  const auto inserts = [&sent](const std::string& table) {
    size_t count = 0;
    for (size_t at = 0; (at = sent.find("Insert Into " + table + " (", at)) != sent.npos; ++at) {
      ++count;
    }
    return std::to_string(count);
  };
  EXPECT_THAT(inserts("Selling_ItemTB"), Not("0"));
  EXPECT_EQ(stage[4], kSummary + std::string("SellingTB 3, Selling_ItemTB ") +
                          inserts("Selling_ItemTB") + ", CardItemTB " + inserts("CardItemTB") +
                          ", CustomerSellingTB " + inserts("CustomerSellingTB") +
                          ", EmployeeItemTB " + inserts("EmployeeItemTB") +
                          ", DailyDataTB 1 | sent 1 | waiting 0");
  EXPECT_THAT(sent, EndsWith("\r\n# END #\r\n"));
  EXPECT_THAT(WorkFiles(), IsEmpty());
  ExpectNoPasswordInTheLogs();
}

struct TransferFault {
  const char* name;
  const char* serverMode;  // empty: no server listens
  const char* password;
  const char* uploaderReason;  // the start of the uploader's reason line
};

// Without a control session the uploader is not started: its file would
// count only once the FTP control renamed it.
const char kUploaderNotStarted[] =
    "UploadFileWPUT - Failure reason ... wput2.exe not started: no FTP control session to confirm "
    "its file (not tried again: ";

void PrintTo(const TransferFault& fault, std::ostream* out) {
  *out << fault.name;
}

class FailedTransfer : public CycleRun, public testing::WithParamInterface<TransferFault> {};

// Both transports fail: the file stays and the next run starts with the other
// transport, which fails again, and the FTP control then sends the file.
TEST_P(FailedTransfer, FallbackIsTriedTheFileStaysAndALaterRunSendsIt) {
  const TransferFault& fault = GetParam();
  WriteWork(kPendingName, kScript);
  const std::string compressed = Work(std::string(kPendingName) + ".gz");
  {
    std::optional<FtpServerProcess> server;
    if (*fault.serverMode) server.emplace(serverRoot_.path(), kUser, kPassword, fault.serverMode);
    WriteFtpIni(server ? server->port() : ClosedPort(), fault.password);

    // "-debug": the error reports of the transports go to the daily log as well.
    EXPECT_THAT(UploadStage(RunFerrix({"-debug"}, kExitFilesWaiting)),
                ElementsAre(StartsWith("UploadFileINet - Start ... 20240105_093000_가게.txt.gz → "
                                       "/FX_s1/20240105_093000_"),
                            "UploadFileINet - Failure!",
                            StartsWith("UploadFileINet - Failure reason ... "),
                            StartsWith("UploadFileWPUT - Start ... 20240105_093000_가게.txt.gz → "
                                       "/FX_s1/20240105_093000_"),
                            "UploadFileWPUT - Failure!", StartsWith(fault.uploaderReason),
                            "UploadFile 2pass Falure! & Kill " + compressed,
                            std::string(kNoRows) + " | sent 0 | waiting 1, oldest 20240105_093000",
                            kDone));
    EXPECT_EQ(StoredUploadType(), 1);
    EXPECT_THAT(WorkFiles(), ElementsAre(std::string(kPendingName) + ".gz"));
  }

  const FtpServerProcess server(serverRoot_.path(), kUser, kPassword);
  WriteFtpIni(server.port());
  const std::vector<std::string> log = RunFerrix();

  EXPECT_THAT(UploadStage(log),
              ElementsAre(StartsWith("UploadFileWPUT - Start ... "), "UploadFileWPUT - Failure!",
                          kUploaderFailed, StartsWith("UploadFileINet - Start ... "),
                          "UploadFileINet - Success & Kill " + compressed,
                          std::string(kNoRows) + " | sent 1 | waiting 0", kDone));
  EXPECT_EQ(StoredUploadType(), 0);
  EXPECT_THAT(WorkFiles(), IsEmpty());
  const std::string sent = ServerPath(log, std::string(kPendingName) + ".gz");
  ASSERT_NE(sent, "");
  EXPECT_EQ(FromAnsi(Gunzip(sent)), kScript);
  ExpectNoPasswordInTheLogs();
}

INSTANTIATE_TEST_SUITE_P(Cycle, FailedTransfer,
                         testing::Values(TransferFault{"WrongPassword", "healthy", kWrongPassword,
                                                       kUploaderNotStarted},
                                         TransferFault{"ServerDown", "", kPassword,
                                                       kUploaderNotStarted},
                                         TransferFault{"StoreRefused", "refuse-store", kPassword,
                                                       kUploaderFailed},
                                         TransferFault{"TransferStalls", "stall", kPassword,
                                                       kUploaderFailed}),
                         [](const testing::TestParamInfo<TransferFault>& info) {
                           return info.param.name;
                         });

struct ServerDownCase {
  const char* name;
  bool fileWaits;
  ExitStatus status;
  const char* summaryEnd;
};

void PrintTo(const ServerDownCase& c, std::ostream* out) {
  *out << c.name;
}

class ServerDown : public CycleRun, public testing::WithParamInterface<ServerDownCase> {};

// A scheduler learns from the exit status alone whether files are left waiting.
TEST_P(ServerDown, ExitStatusAndSummarySayWhetherFilesWait) {
  if (GetParam().fileWaits) WriteWork(kPendingName, kScript);
  WriteFtpIni(ClosedPort());

  const std::vector<std::string> log = RunFerrix({}, GetParam().status);

  EXPECT_THAT(LinesAfter(log, kCompressed),
              Contains(std::string(kNoRows) + GetParam().summaryEnd));
  EXPECT_EQ(log.back(), kDone);
}

// Cron mails and the system journal get what the run log's last lines say.
TEST_P(ServerDown, SummaryAndExitStatusAlsoGoToStandardOutput) {
  if (GetParam().fileWaits) WriteWork(kPendingName, kScript);
  WriteFtpIni(ClosedPort());

  const RunResult run = folder_.Run(folder_.Ferrix(), {});

  EXPECT_EQ(run.status, GetParam().status) << run.err;
  EXPECT_EQ(run.out, std::string(kNoRows) + GetParam().summaryEnd + "\nFerrix.exe ... EXIT " +
                         std::to_string(GetParam().status) + "\n");
}

INSTANTIATE_TEST_SUITE_P(
    Cycle, ServerDown,
    testing::Values(ServerDownCase{"NothingToSend", false, kExitDone, " | sent 0 | waiting 0"},
                    ServerDownCase{"FileWaits", true, kExitFilesWaiting,
                                   " | sent 0 | waiting 1, oldest 20240105_093000"}),
    [](const testing::TestParamInfo<ServerDownCase>& info) { return info.param.name; });

// A run that hangs must not make every later start vanish without a trace:
// the refused start names the run that holds the lock.
TEST_F(CycleRun, RefusedSecondStartNamesTheRunThatHoldsTheLock) {
  fs::remove(folder_ / "gzip.exe");
  InstallScript(folder_ / "gzip.exe", "#!/bin/sh\nexec sleep 20\n");
  WriteWork(kPendingName, kScript);
  const std::string before = LocalStamp({}, "%Y-%m-%d %H:%M:%S");
  Child first = folder_.Start(folder_.Ferrix(), {}, "");
  for (int i = 0; i < 100 && ReadFile(folder_ / "ferrix.lock").empty(); ++i) {
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
  }

  const RunResult second = folder_.Run(folder_.Ferrix(), {});

  EXPECT_EQ(second.status, kExitAnotherInstance);
  const std::string refused = "Ferrix.exe ... EXIT (App.PrevInstance) another run holds the lock: ";
  const std::vector<std::string> log = folder_.RunLogTexts();
  const auto found = std::ranges::find_if(
      log, [&](const std::string& text) { return text.starts_with(refused); });
  ASSERT_NE(found, log.end()) << testing::PrintToString(log);
  const std::string holder = found->substr(refused.size());
  const std::string prefix = "process " + std::to_string(first.pid()) + ", started ";
  ASSERT_THAT(holder, StartsWith(prefix));
  EXPECT_GE(holder.substr(prefix.size()), before);
  EXPECT_LE(holder.substr(prefix.size()), LocalStamp({}, "%Y-%m-%d %H:%M:%S"));
  for (int32_t id; (id = IsProcessExist("gzip.exe", ReportProcessLookup)) > 0;) KillProcess(id);
}

// A cycle that stops says where and why in the run log of every run, not
// only in the debug log, and still ends with its summary.
TEST_F(CycleRun, FailedCycleGivesItsReasonAndItsSummary) {
  fs::remove(folder_ / "AutoLoadData");
  WriteFile(folder_ / "AutoLoadData", "a file where the work folder belongs");

  const std::vector<std::string> log = RunFerrix({}, kExitErrorsReported);

  ASSERT_GE(log.size(), 2u);
  EXPECT_THAT(log[log.size() - 2], StartsWith("Ferrix.exe ... FAILURE (Form_Activate, step 3) "));
  EXPECT_EQ(log.back(), std::string(kNoRows) + " | sent 0 | waiting 0");
}

TEST_F(CycleRun, UploadTypeTwoSendsNothingAndStillEnds) {
  const std::string compressed = std::string(kPendingName) + ".gz";
  WriteWork(compressed, "not sent");
  WriteIni("iniUPLOAD.ini", "[Upload]\r\nUploadType=2\r\n");

  EXPECT_THAT(LinesAfter(RunFerrix({}, kExitFilesWaiting), "MakeSQL ... END"),
              ElementsAre(kNothingNew, kCompressed,
                          std::string(kNoRows) + " | sent 0 | waiting 1, oldest 20240105_093000",
                          kDone));
  EXPECT_EQ(ReadFile(Work(compressed)), "not sent");
  EXPECT_EQ(StoredUploadType(), 2);
}

TEST_F(CycleRun, NothingToSendCallsNoTransport) {
  EXPECT_THAT(LinesAfter(RunFerrix(), "MakeSQL ... END"),
              ElementsAre(kNothingNew, kCompressed, std::string(kNoRows) + " | sent 0 | waiting 0",
                          kDone));
  EXPECT_THAT(WorkFiles(), IsEmpty()) << "the run's empty script is deleted";
  EXPECT_THAT(folder_.FileNames(), Not(Contains(EndsWith("INet.log"))));
  EXPECT_EQ(StoredUploadType(), -9);
}

TEST_F(CycleRun, LeftoverCompressorIsKilled) {
  TempFolder elsewhere;
  fs::create_symlink(FindProgram("sleep"), elsewhere / "gzip.exe");
  Child leftover(elsewhere / "gzip.exe", {"30"}, EnvironmentWithDisplay(""), elsewhere / "out",
                 elsewhere / "err");
  // Until its start has run, the leftover does not go by its name yet.
  for (int i = 0; i < 100 && IsProcessExist("gzip.exe", ReportProcessLookup) <= 0; ++i) {
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
  }

  const std::vector<std::string> log = RunFerrix();

  EXPECT_EQ(leftover.Wait(std::chrono::seconds(5)), 128 + SIGKILL);
  const auto killed = std::ranges::find(log, "Ferrix.exe ... Kills the Previous !!!!!!!!!!");
  EXPECT_NE(killed, log.end());
  EXPECT_LT(killed, std::ranges::find(log, "MakeSQL ... START"));
  EXPECT_EQ(log.back(), kDone);
}

TEST_F(CycleRun, ScriptStaysWhenTheCompressorCannotStart) {
  fs::remove(folder_ / "gzip.exe");
  WriteWork(kPendingName, kScript);

  const std::vector<std::string> log = RunFerrix({}, kExitFilesWaiting);

  EXPECT_THAT(log, Contains(StartsWith("SQL 압축 실패 ... " + std::string(kPendingName))));
  EXPECT_THAT(log, Contains(EndsWith("| waiting 1, oldest 20240105_093000")));
  EXPECT_EQ(log.back(), kDone);
  EXPECT_THAT(WorkFiles(), ElementsAre(kPendingName));
  EXPECT_EQ(FromAnsi(ReadFile(Work(kPendingName))), kScript);
}

// The marker of a script generation that started less than 30 minutes ago is
// noted in the daily log; the run goes on either way.
TEST_F(CycleRun, RecentGenerationMarkerIsNotedInTheDailyLog) {
  const auto dailyLogLines = [this] {
    std::vector<std::string> lines;
    for (const std::string& name : folder_.FileNames()) {
      if (name.size() == 10 && IsDigits(name.substr(0, 6)) && name.ends_with(".log")) {
        const std::string text = FromAnsi(ReadFile(folder_ / name));
        for (size_t start = 0, end; (end = text.find("\r\n", start)) != text.npos;
             start = end + 2) {
          lines.push_back(text.substr(start, end - start));
        }
      }
    }
    return lines;
  };
  const std::string format = "%Y-%m-%d %H:%M:%S";
  const std::string old = LocalStamp(-std::chrono::minutes(40), format.c_str());
  WriteIni("MJob.ini", "[UPLOAD]\r\nUploadMaking=" + old + "\r\n");
  EXPECT_EQ(RunFerrix().back(), kDone);
  EXPECT_THAT(dailyLogLines(), IsEmpty());

  const std::string recent = LocalStamp(-std::chrono::minutes(10), format.c_str());
  WriteIni("MJob.ini", "[UPLOAD]\r\nUploadMaking=" + recent + "\r\n");
  const std::string earliest = LocalStamp({}, format.c_str());
  EXPECT_EQ(RunFerrix().back(), kDone);
  const std::string latest = LocalStamp({}, format.c_str());

  const std::vector<std::string> lines = dailyLogLines();
  ASSERT_EQ(lines.size(), 1u);
  const std::string prefix = "] [Mjob] 쿼리 생성 중 종류 ... 생성시간/현재시간: " + recent + " / ";
  const size_t at = lines[0].find(prefix);
  ASSERT_NE(at, std::string::npos) << lines[0];
  const std::string now = lines[0].substr(at + prefix.size());
  EXPECT_GE(now, earliest);
  EXPECT_LE(now, latest);
}

TEST_F(CycleRun, MarkerThatIsNoDateGetsItsLineAndTheRunGoesOn) {
  WriteIni("MJob.ini", "[UPLOAD]\r\nUploadMaking=어제 오후\r\n");

  const std::vector<std::string> log = RunFerrix();

  EXPECT_THAT(log, Contains("[Mjob] 생성시간 형식 오류 ... 어제 오후"));
  EXPECT_EQ(log.back(), kDone);
}

// Only upload-script names are compressed; every file ending in ".gz" is sent,
// under the first 15 characters of its base name.
TEST_F(CycleRun, ScriptNamesDecideCompressionAndEveryGzIsSent) {
  const FtpServerProcess server(serverRoot_.path(), kUser, kPassword);
  WriteFtpIni(server.port());
  for (const char* name : {"20240105_093000.txt", "2024a105_093000.txt", "20240105-093000.txt"}) {
    WriteWork(name, kScript);
  }
  WriteFile(Work("menu_photo_archive.gz"), GzipBytes("not from ferrix"));
  WriteWork("20240105_093000_y.GZ", "upper-case extension");

  const std::vector<std::string> log = RunFerrix();

  EXPECT_THAT(WorkFiles(), UnorderedElementsAre("2024a105_093000.txt", "20240105-093000.txt",
                                                "20240105_093000_y.GZ"));
  const std::string script = ServerPath(log, "20240105_093000.txt.gz");
  ASSERT_NE(script, "");
  EXPECT_TRUE(IsRemoteName(fs::path(script).filename(), "20240105_093000")) << script;
  EXPECT_EQ(Gunzip(script), kScript);
  const std::string other = ServerPath(log, "menu_photo_archive.gz");
  ASSERT_NE(other, "");
  EXPECT_TRUE(IsRemoteName(fs::path(other).filename(), "menu_photo_arch")) << other;
  EXPECT_EQ(Gunzip(other), "not from ferrix");
  ExpectNoPasswordInTheLogs();
}

// A run cut short leaves its script without the end line, maybe in the middle
// of a statement; the next run closes it after its last whole line.
TEST_F(CycleRun, ScriptOfACutShortRunIsClosedAfterItsLastWholeLine) {
  const FtpServerProcess server(serverRoot_.path(), kUser, kPassword);
  WriteFtpIni(server.port());
  WriteWork("20240105_093000_가게.txt", "Insert Into A (1);\r\nInsert Into B ('반");
  WriteWork("20240105_093100_가게.txt", "Insert Into A (1);\r\n");

  const std::vector<std::string> log = RunFerrix();

  for (const char* name : {"20240105_093000_가게.txt", "20240105_093100_가게.txt"}) {
    const std::string sent = ServerPath(log, std::string(name) + ".gz");
    ASSERT_NE(sent, "") << name;
    EXPECT_EQ(FromAnsi(Gunzip(sent)), "Insert Into A (1);\r\n# END #\r\n") << name;
  }
  EXPECT_THAT(WorkFiles(), IsEmpty());
}

// A compressed script that waits from an earlier run.
class WaitingArchive : public CycleRun {
 protected:
  WaitingArchive() { WriteFile(Work(kArchive), archive_); }

  // SentFiles.dat with one entry for the archive: state, size, CRC-32 of the
  // script (as in the gzip trailer), remote name, local name.
  void Record(const std::string& state, const std::string& remoteName) const {
    char crc[9];
    std::snprintf(crc, sizeof crc, "%08lx",
                  crc32(0, reinterpret_cast<const Bytef*>(kScript), std::strlen(kScript)));
    WriteFile(folder_ / "SentFiles.dat", "SentFiles 1\n" + state + "\t" +
                                             std::to_string(archive_.size()) + "\t" + crc + "\t" +
                                             remoteName + "\t" + kArchive + "\nend\n");
  }

  // The files in the shop's server folder, without its subfolders.
  std::vector<std::string> ServerFiles() const {
    std::vector<std::string> names;
    for (const auto& entry : fs::directory_iterator(serverRoot_ / "FX_s1")) {
      if (entry.is_regular_file()) names.push_back(entry.path().filename().string());
    }
    return names;
  }

  static constexpr char kArchive[] = "20240105_093000_가게.txt.gz";
  const std::string archive_ = GzipBytes(kScript);
};

// Runs started at the same moment (a clock that resets at each boot) give
// scripts of one time stamp, and now and then of one size: a server file of
// that stamp and size that this shop's record does not hold is another
// script, and the waiting one must still go.
TEST_F(WaitingArchive, ServerFileOfTheSameStampAndSizeDoesNotStandForIt) {
  const FtpServerProcess server(serverRoot_.path(), kUser, kPassword);
  WriteFtpIni(server.port());
  const std::string otherScript = "Insert Into A (2);\r\n# END #\r\n";
  const std::string other = GzipBytes(otherScript);
  ASSERT_EQ(other.size(), archive_.size());
  fs::create_directories(serverRoot_ / "FX_s1");
  WriteFile(serverRoot_ / "FX_s1/20240105_093000_5.gz", other);

  const std::vector<std::string> log = RunFerrix();

  EXPECT_THAT(log, Not(Contains(HasSubstr("Already on server"))));
  EXPECT_THAT(WorkFiles(), IsEmpty());
  const std::string sent = ServerPath(log, kArchive);
  ASSERT_NE(sent, "");
  EXPECT_EQ(Gunzip(sent), kScript);
  EXPECT_EQ(Gunzip(serverRoot_ / "FX_s1/20240105_093000_5.gz"), otherScript);
  EXPECT_EQ(ServerFiles().size(), 2u);
}

struct RecordedCase {
  const char* name;
  const char* state;       // in SentFiles.dat, with the remote name 20240105_093000_77.gz
  const char* serverCopy;  // where that name stands on the server; "" nowhere
  bool sendsAgain;
};

void PrintTo(const RecordedCase& c, std::ostream* out) {
  *out << c.name;
}

class RecordedArchive : public WaitingArchive, public testing::WithParamInterface<RecordedCase> {};

// A run killed between the server's confirmation and the local delete: the
// record says whether the server has the file, even after the head office
// moved it away; a send the record does not show confirmed is looked for
// under the name it was to get.
TEST_P(RecordedArchive, RecordSaysWhetherTheArchiveGoesAgain) {
  const RecordedCase& c = GetParam();
  const FtpServerProcess server(serverRoot_.path(), kUser, kPassword);
  WriteFtpIni(server.port());
  const std::string remoteName = "20240105_093000_77.gz";
  Record(c.state, remoteName);
  fs::create_directories(serverRoot_ / "FX_s1/loaded");
  if (*c.serverCopy) WriteFile(serverRoot_ / (c.serverCopy + ("/" + remoteName)), archive_);

  const std::vector<std::string> log = RunFerrix();

  EXPECT_THAT(WorkFiles(), IsEmpty());
  EXPECT_THAT(log, Contains(std::string(kNoRows) + " | sent 1 | waiting 0"));
  const std::string alreadyThere = "UploadFileINet - Already on server ... /FX_s1/" + remoteName;
  if (c.sendsAgain) {
    EXPECT_THAT(log, Not(Contains(alreadyThere)));
    const std::string sent = ServerPath(log, kArchive);
    ASSERT_NE(sent, "");
    EXPECT_EQ(Gunzip(sent), kScript);
    EXPECT_THAT(ServerFiles(), ElementsAre(fs::path(sent).filename().string()));
  } else {
    EXPECT_THAT(log, Contains(alreadyThere));
    EXPECT_THAT(log, Not(Contains(HasSubstr("Response"))));
    std::vector<std::string> before;
    if (std::string(c.serverCopy) == "FX_s1") before.push_back(remoteName);
    EXPECT_EQ(ServerFiles(), before);
  }
  EXPECT_EQ(ReadFile(folder_ / "SentFiles.dat"), "SentFiles 1\nend\n");
}

INSTANTIATE_TEST_SUITE_P(
    Cycle, RecordedArchive,
    testing::Values(RecordedCase{"ConfirmedAndMovedAwayByTheHeadOffice", "confirmed",
                                 "FX_s1/loaded", false},
                    RecordedCase{"SendingAndStoredUnderItsFinalName", "sending", "FX_s1", false},
                    RecordedCase{"SendingAndNotStored", "sending", "", true}),
    [](const testing::TestParamInfo<RecordedCase>& info) { return info.param.name; });

}  // namespace
}  // namespace ferrix::test
