#include "app/startup.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <ranges>

#include "app/form_round.h"
#include "app/ini_accessor.h"
#include "app/run_cycle.h"
#include "app/script_stamp.h"
#include "app/settings_check.h"
#include "app/status_report.h"
#include "app/terminal_meter.h"
#include "app/window.h"
#include "export/head_office_text.h"
#include "export/progress_meter.h"
#include "export/script_procedure.h"
#include "log/log.h"
#include "sysutil/desktop_box.h"
#include "sysutil/dump_guard.h"
#include "sysutil/file.h"
#include "sysutil/path.h"
#include "sysutil/process.h"
#include "sysutil/program_folder.h"
#include "sysutil/text.h"

namespace ferrix {
namespace {

constexpr int kWindowLeft = 262;
constexpr int kWindowTop = 250;
constexpr double kCornerSize = 11;
constexpr size_t kPeriodLength = 17;
const char kManagerSection[] = "경영자";
// How long a box still open at the end keeps the process so that it can be
// read; bounded, so that it never holds the lock for long.
constexpr uint32_t kBoxReadingMs = 30000;

// Locks the lock file for the life of the process, naming this process and
// its start time in it. When no lock can be had, overlapping runs would
// destroy each other's scripts, so the run must not go on.
LockResult HoldInstanceLock(const std::string& folder, int& error) {
  const std::string holder =
      std::to_string(CurrentProcessId()) + " " + NowDateTime().Format("yyyy-MM-dd hh:nn:ss") + "\n";
  return LockForProcessLife(folder + "/" + kLockFileName, holder, error);
}

// "process 1234, started 2024-01-05 09:30:00" from the lock file.
std::string LockHolder(const std::string& folder) {
  std::ifstream in(PathFromUtf8(folder + "/" + kLockFileName));
  std::string id, date, time;
  if (in >> id >> date >> time && AllDigits(id)) {
    return "process " + id + ", started " + date + " " + time;
  }
  return "a process that left no name";
}

// Without a window the cycle shows its progress on a terminal, if there is one.
void RunWithoutWindow() {
  TerminalMeter meter(stderr);
  if (IsTerminal(stderr)) SetMeter(&meter);
  Form_Activate();
  SetMeter(nullptr);
}

int Number(std::string_view digits) {
  int n = 0;
  for (char c : digits) n = n * 10 + (c - '0');
  return n;
}

bool IsCalendarDate(std::string_view eightDigits) {
  if (eightDigits.size() != 8 || !AllDigits(eightDigits)) return false;
  const int year = Number(eightDigits.substr(0, 4));
  const std::chrono::year_month_day date{std::chrono::year(year),
                                         std::chrono::month(Number(eightDigits.substr(4, 2))),
                                         std::chrono::day(Number(eightDigits.substr(6, 2)))};
  return year > 0 && date.ok();
}

std::string IsoDate(std::string_view eightDigits) {
  return std::string(eightDigits.substr(0, 4)) + "-" + std::string(eightDigits.substr(4, 2)) + "-" +
         std::string(eightDigits.substr(6, 2));
}

// The dates go into SQL text: only two real dates of eight digits are taken.
void ReadPeriod(std::string_view token, CommandLine& line) {
  if (token.size() != kPeriodLength || !IsCalendarDate(token.substr(1, 8)) ||
      !IsCalendarDate(token.substr(9))) {
    if (line.refusedPeriod.empty()) line.refusedPeriod = token;
    return;
  }
  line.resendPeriod = token[0] == 'T';
  line.dateFrom = IsoDate(token.substr(1, 8));
  line.dateTo = IsoDate(token.substr(9));
}

std::string Digits(int number, int width) {
  char text[16];
  std::snprintf(text, sizeof text, "%0*d", width, number);
  return text;
}

std::string DateDigits(const LocalTime& t) {
  return Digits(t.year, 4) + Digits(t.month, 2) + Digits(t.day, 2);
}

std::string ReadManagerText(const IniAccessor& configIni, const char* key) {
  return configIni.ReadValue(kManagerSection, key, Value("")).Text();
}

void PlaceWindow(frmFerrix& form, RunContext& context) {
  context.TwipsPerPixelX = kTwipsPerPixel;
  context.TwipsPerPixelY = kTwipsPerPixel;
  form.position(kWindowLeft, kWindowTop);
  FormRound(form, kCornerSize);
}

bool HasConfigIni(const RunContext& context) {
  std::error_code ignored;
  if (std::filesystem::is_regular_file(PathFromUtf8(context.ConfigIniPath), ignored)) return true;
  MsgDebug("E)config.ini가 없어 종료함.");
  ShowMessageBox("환경파일 오류",
                 "지정된 위치에 환경파일이 없습니다 \r\r\r\r프로그램을 종료합니다.");
  return false;
}

bool ReadShopSettings(RunContext& context) {
  const IniAccessor configIni(context.ConfigIniPath);
  context.ServerDbName = ReadManagerText(configIni, "SvrDbName");
  if (context.ServerDbName.empty()) {
    MsgDebug("E)서버 이름이 정해지지 않음(SvrDbName)");
    return false;
  }
  context.Group = ReadManagerText(configIni, "Group");
  context.Sangho = ReadManagerText(configIni, "상호");
  context.Chairman = ReadManagerText(configIni, "대표자");
  return true;
}

void ApplyCommandLine(const CommandLine& line, RunContext& context) {
  if (line.debug) context.DebugLevel = 4;
  if (line.quiet) context.QuietMode = true;
  if (!line.dateFrom.empty()) {
    context.ResendPeriod = line.resendPeriod;
    context.DateFrom = line.dateFrom;
    context.DateTo = line.dateTo;
  }
}

void WriteStartLines(const std::string& argumentText, const std::string& logPath) {
  MsgFile(std::string(80, '-'), logPath);
  MsgFile("Ferrix.exe ... START (" + (argumentText.empty() ? "Periodic task" : argumentText) + ")",
          logPath);
}

std::string ScriptPathFor(const RunContext& context, const std::string& stamp) {
  return context.ProgramFolder + "/AutoLoadData/" + stamp + "_" + FileNamePart(context.Sangho) +
         ".txt";
}

// The logs are named by the wall clock; the script by a stamp later than any
// made before, so that neither a clock set back nor a run restarted within
// the second of one cut short gives it an older or a taken name.
ScriptStamp NameFreshRunFiles(RunContext& context) {
  const LocalTime now = Now();
  NameRunFiles(context, now);
  const ScriptStamp stamp = NextScriptStamp(context.ProgramFolder, now);
  context.ScriptPath = ScriptPathFor(context, stamp.text);
  return stamp;
}

void LogClockBehind(const ScriptStamp& stamp, const std::string& logPath) {
  if (!stamp.clockBehind) return;
  MsgFile("Ferrix.exe ... 시계가 마지막 스탬프보다 늦음 ... 마지막 " + stamp.newest + ", 이번 " +
              stamp.text,
          logPath);
}

int StartAndRun(const std::string& argumentText) {
  const std::string folder = ExecutableFolder();
  int lockError = 0;
  switch (HoldInstanceLock(folder, lockError)) {
    case LockResult::kHeld:
      break;
    case LockResult::kHeldElsewhere:
      MsgDebug("Ferrix.exe ... EXIT (App.PrevInstance)");
      MsgFile("Ferrix.exe ... EXIT (App.PrevInstance) another run holds the lock: " +
                  LockHolder(folder),
              RunLogPath(folder, Now()));
      return kExitAnotherInstance;
    case LockResult::kUnavailable:
      MsgFile("Ferrix.exe ... EXIT (no lock) " + folder + "/" + kLockFileName + ": " +
                  std::strerror(lockError),
              RunLogPath(folder, Now()));
      return kExitNotStarted;
  }
  frmFerrix& form = FerrixForm();
  switch (Form_Load(form, argumentText)) {
    case LoadResult::kShowWindow:
      break;
    case LoadResult::kEnded:
      return CycleExitStatus();
    case LoadResult::kFailed:
      return kExitNotStarted;
  }
  if (ConnectToDisplay()) {
    form.Show();
    RunWindowEvents();
  } else {
    RunWithoutWindow();
  }
  return CycleExitStatus();
}

}  // namespace

int Main(const std::string& argumentText) {
  // Before ftp.ini is read, by a run or by "--check": its password must not
  // end up in a core file or a crash report.
  KeepOutOfDumps();
  // The operator's commands read the folder beside a run, without its lock.
  if (argumentText == "--status") return PrintStatus(ExecutableFolder());
  if (argumentText == "--check") return CheckSettings(ExecutableFolder());
  const int status = StartAndRun(argumentText);
  // A box of the last moments (no config.ini) would go with the process
  // unread: it gets a bounded time to be read.
  AwaitDesktopBoxes(kBoxReadingMs);
  return status;
}

LoadResult Form_Load(frmFerrix& form, const std::string& argumentText) {
  int statement = 0;
  try {
    RunContext& context = Ctx();
    statement = 1;
    PlaceWindow(form, context);
    statement = 2;
    context.ProgramFolder = ExecutableFolder();
    context.UploadIniPath = context.ProgramFolder + "/iniUPLOAD.ini";
    context.ConfigIniPath = context.ProgramFolder + "/config.ini";
    statement = 3;
    if (!HasConfigIni(context)) return LoadResult::kFailed;
    statement = 4;
    if (!ReadShopSettings(context)) return LoadResult::kFailed;
    statement = 5;
    context.ConfigDbPath = context.ProgramFolder + "/config.mdb";
    context.DataDbPath = context.ProgramFolder + "/data.mdb";
    const ScriptStamp stamp = NameFreshRunFiles(context);
    statement = 6;
    const CommandLine line = ReadCommandLine(argumentText);
    if (line.close) return LoadResult::kEnded;
    ApplyCommandLine(line, context);
    ConfigureDebugLog(context.ProgramFolder, context.DebugLevel);
    statement = 7;
    WriteStartLines(argumentText, context.LogPath);
    LogClockBehind(stamp, context.LogPath);
    if (!line.refusedPeriod.empty()) {
      MsgFile("Ferrix.exe ... 기간 인수 오류 (" + line.refusedPeriod + ")", context.LogPath);
      return LoadResult::kFailed;
    }
    statement = 8;
    if (!context.QuietMode) return LoadResult::kShowWindow;
    Form_Activate();
    return LoadResult::kEnded;
  } catch (const Error& e) {
    ReportStandard("frmFerrix", "Form_Load", "", {statement, e.code(), e.what()});
  } catch (const std::exception& e) {
    ReportStandard("frmFerrix", "Form_Load", "", {statement, 0, e.what()});
  }
  return LoadResult::kFailed;
}

CommandLine ReadCommandLine(std::string_view argumentText) {
  CommandLine line;
  for (const auto part : std::views::split(argumentText, ' ')) {
    const std::string_view token(part.begin(), part.end());
    const std::string lower = LowerCase(token);
    if (lower == "-debug") {
      line.debug = true;
    } else if (lower == "/c") {
      line.close = true;
      break;
    } else if (lower == "/q") {
      line.quiet = true;
    } else if (Utf8CharacterCount(token) == kPeriodLength) {
      ReadPeriod(token, line);
    }
  }
  return line;
}

// The escapes of SqlStr (NUL among them), then "/", which would leave the
// work folder, becomes "_", and a name of dots alone is "_".
std::string FileNamePart(const std::string& sangho) {
  std::string part = SqlStr(Value(sangho));
  std::ranges::replace(part, '/', '_');
  if (!part.empty() && part.find_first_not_of('.') == std::string::npos) part = "_";
  return part;
}

std::string RunLogPath(const std::string& folder, const LocalTime& now) {
  return folder + "/" + DateDigits(now) + "U.log";
}

void NameRunFiles(RunContext& context, const LocalTime& now) {
  const std::string time = Digits(now.hour, 2) + Digits(now.minute, 2) + Digits(now.second, 2);
  const std::string& folder = context.ProgramFolder;
  context.ScriptPath = ScriptPathFor(context, DateDigits(now) + "_" + time);
  context.LogPath = RunLogPath(folder, now);
  context.InetLogPath = folder + "/" + DateDigits(now) + "INet.log";
}

}  // namespace ferrix
