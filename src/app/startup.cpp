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
#include "app/odbc_settings.h"
#include "app/run_cycle.h"
#include "app/script_stamp.h"
#include "app/settings_check.h"
#include "app/status_report.h"
#include "app/terminal_meter.h"
#include "app/version.h"
#include "app/window.h"
#include "export/head_office_text.h"
#include "export/progress_meter.h"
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

// A run without a window: the hidden form still takes the caption and the
// close, and the progress goes to a terminal line, if there is a terminal.
class WindowlessView final : public CycleView {
 public:
  WindowlessView(frmFerrix& form, ProgressMeter& meter) : form_(form), meter_(meter) {}
  void SetVersionCaption(const std::string& caption) override { form_.SetVersionCaption(caption); }
  void Unload() override { form_.Unload(); }
  ProgressMeter& Meter() override { return meter_; }

 private:
  frmFerrix& form_;
  ProgressMeter& meter_;
};

void RunWithoutWindow(frmFerrix& form) {
  TerminalMeter terminal(stderr);
  SilentMeter silent;
  WindowlessView view(form, IsTerminal(stderr) ? static_cast<ProgressMeter&>(terminal) : silent);
  Form_Activate(Ctx(), view);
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

void Refuse(CommandLine& line, const std::string& reason) {
  if (line.refusal.empty()) line.refusal = reason;
}

// The dates go into SQL text: only two real dates of eight digits are taken,
// and a period that ends before it starts would send nothing while it looks
// like a resend.
void ReadPeriod(std::string_view token, CommandLine& line) {
  if (token.size() != kPeriodLength || !IsCalendarDate(token.substr(1, 8)) ||
      !IsCalendarDate(token.substr(9)) || token.substr(1, 8) > token.substr(9)) {
    return Refuse(line, "기간 인수 오류 (" + std::string(token) + ")");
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

// A start refused before its run began: one line in the run log of the
// program folder, where --status finds it, and on standard error, where a
// scheduler's mail does.
void RefuseStart(const std::string& folder, const std::string& reason) {
  const std::string line = "Ferrix.exe ... EXIT (not started) " + reason;
  MsgFile(line, RunLogPath(folder, Now()));
  std::fprintf(stderr, "%s\n", line.c_str());
}

bool HasConfigIni(const RunContext& context) {
  std::error_code ignored;
  if (std::filesystem::is_regular_file(PathFromUtf8(context.ConfigIniPath), ignored)) return true;
  MsgDebug("E)config.ini가 없어 종료함.");
  RefuseStart(context.ProgramFolder, "config.ini is missing: " + context.ConfigIniPath);
  ShowMessageBox("환경파일 오류",
                 "지정된 위치에 환경파일이 없습니다 \r\r\r\r프로그램을 종료합니다.");
  return false;
}

bool ReadShopSettings(RunContext& context) {
  const IniAccessor configIni(context.ConfigIniPath);
  context.ServerDbName = ReadManagerText(configIni, "SvrDbName");
  if (context.ServerDbName.empty()) MsgDebug("E)서버 이름이 정해지지 않음(SvrDbName)");
  if (const std::string fault = ServerDbNameFault(context.ServerDbName); !fault.empty()) {
    RefuseStart(context.ProgramFolder,
                "config.ini [경영자] SvrDbName " + fault + ": " + context.ConfigIniPath);
    return false;
  }
  context.Group = ReadManagerText(configIni, "Group");
  context.Sangho = ReadManagerText(configIni, "상호");
  context.Chairman = ReadManagerText(configIni, "대표자");
  ApplyOdbcSettings(configIni);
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

// The reason of a refused command line, on standard error and in the run log,
// which ends with the exit status as every run's does.
void RefuseCommandLine(const std::string& refusal, const std::string& logPath) {
  const std::string line = "Ferrix.exe ... " + refusal;
  MsgFile(line, logPath);
  std::fprintf(stderr, "%s\n", line.c_str());
  MsgFile("Ferrix.exe ... EXIT " + std::to_string(kExitNotStarted), logPath);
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
    form.Show([&form] { Form_Activate(Ctx(), form); });
    RunWindowEvents();
  } else {
    RunWithoutWindow(form);
  }
  return CycleExitStatus();
}

}  // namespace

int Main(const std::string& argumentText) {
  // Before ftp.ini is read, by a run or by "--check": its password must not
  // end up in a core file or a crash report.
  KeepOutOfDumps();
  // The operator's commands touch nothing; the two that read the folder
  // beside a run do so without its lock.
  if (argumentText == "--status") return PrintStatus(ExecutableFolder());
  if (argumentText == "--check") return CheckSettings(ExecutableFolder());
  if (argumentText == "--help" || argumentText == "-h") {
    std::fputs(UsageText().c_str(), stdout);
    return kExitDone;
  }
  if (argumentText == "--version") {
    std::printf("ferrix %s\n", VersionCaption().c_str());
    return kExitDone;
  }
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
    if (!line.refusal.empty()) {
      RefuseCommandLine(line.refusal, context.LogPath);
      return LoadResult::kFailed;
    }
    LogClockBehind(stamp, context.LogPath);
    statement = 8;
    if (!context.QuietMode) return LoadResult::kShowWindow;
    Form_Activate(context, form);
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
    } else if (!token.empty()) {
      // A word meant as something else must not start a real upload.
      Refuse(line, "unknown argument (" + std::string(token) + ")");
    }
  }
  return line;
}

std::string UsageText() {
  return "Usage: ferrix [-debug] [/q] [/c] [PERIOD]\n"
         "       ferrix --status | --check | --help | --version\n"
         "\n"
         "  (none)     a periodic run: export what is new, compress it, send it\n"
         "  -debug     also write the daily log yyMMdd.log\n"
         "  /q         run without the window\n"
         "  /c         end at once\n"
         "  PERIOD     TYYYYMMDDYYYYMMDD resends every row of those business days;\n"
         "             any other first letter exports only the rows not yet sent\n"
         "  --status   what the last runs did and what waits to be sent\n"
         "  --check    check the settings, the databases and the FTP login\n";
}

std::string ServerDbNameFault(const std::string& name) {
  if (name.empty()) return "is empty";
  const bool plain =
      name.find("..") == std::string::npos && std::ranges::none_of(name, [](unsigned char c) {
        return c < 0x20 || c == 0x7F || c == '/' || c == '\\';
      });
  return plain ? "" : "is no plain folder name (it holds /, \\, .. or a control character)";
}

// The escapes of SqlStr (NUL among them), then every character that a file
// name cannot hold on Linux or Windows (the escapes' own backslashes too)
// becomes "_", and a name of dots alone is "_".
std::string FileNamePart(const std::string& sangho) {
  std::string part = SqlStr(Value(sangho));
  std::ranges::replace_if(
      part,
      [](unsigned char c) {
        return c < 0x20 || c == 0x7F || std::strchr("\\/:*?\"<>|", c) != nullptr;
      },
      '_');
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
