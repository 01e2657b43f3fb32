// Scaling of script generation: for each shop given, one pending-mode export
// of a fresh copy, timed against `sqlite3 .dump` of the same databases, as one
// row of a markdown table, with the longest wait of a till writing to the
// shop's databases meanwhile. Every export runs in its own child process, so
// each peak memory figure belongs to one size alone. Wall and CPU time are
// both shown: on a shared machine the CPU time is the steadier figure.
//
//   ferrix_scaling WORK_FOLDER SHOP_FOLDER...
//
// With --whole-run, one whole pending run of the ferrix program on each shop
// (generation, marks, gzip and the FTP upload to a loopback
// tools/ftp_server.py) against generation alone plus `gzip -c` of its script,
// and against `sqlite3 .dump | gzip -c` of the shop's databases.
//
//   ferrix_scaling --whole-run WORK_FOLDER SHOP_FOLDER...
#include <fcntl.h>
#include <spawn.h>
#include <sqlite3.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <optional>
#include <sstream>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include "app/ini_accessor.h"
#include "export/export.h"
#include "export/progress_meter.h"
#include "support/ftp_server_process.h"
#include "support/process_name_lock.h"
#include "support/sqlite_file.h"

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

extern char** environ;

namespace {

const char* const kShopFiles[] = {"data.mdb", "config.mdb", "outgo.mdb", "config.ini"};
const char* const kDumpedDatabases[] = {"data.mdb", "config.mdb"};

double SecondsSince(Clock::time_point start) {
  return std::chrono::duration<double>(Clock::now() - start).count();
}

double Seconds(const timeval& t) {
  return static_cast<double>(t.tv_sec) + static_cast<double>(t.tv_usec) / 1e6;
}

struct Timing {
  double seconds = 0;     // wall clock
  double cpuSeconds = 0;  // user + system
};

// Collects a child: its resource use, or nothing unless it ended with status 0.
std::optional<rusage> Collect(pid_t child) {
  int status = 0;
  rusage usage{};
  if (wait4(child, &status, 0, &usage) != child || !WIFEXITED(status) || WEXITSTATUS(status) != 0) {
    return std::nullopt;
  }
  return usage;
}

double CpuSeconds(const rusage& usage) {
  return Seconds(usage.ru_utime) + Seconds(usage.ru_stime);
}

void CopyShop(const fs::path& shop, const fs::path& work) {
  fs::remove_all(work);
  fs::create_directories(work);
  for (const char* name : kShopFiles) fs::copy_file(shop / name, work / name);
}

int64_t PendingSales(const fs::path& dataDb) {
  return ferrix::test::SqliteFile(dataDb).Number(
      "SELECT count(*) FROM Selling WHERE c_upload = 0 OR c_upload IS NULL");
}

// Starts a program found on the PATH, writing to outputFd, which it then owns.
pid_t Spawn(std::vector<std::string> args, int outputFd, char** environment = environ) {
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_adddup2(&actions, outputFd, STDOUT_FILENO);
  std::vector<char*> argv;
  for (std::string& arg : args) argv.push_back(arg.data());
  argv.push_back(nullptr);
  pid_t child = 0;
  const int spawned = posix_spawnp(&child, argv[0], &actions, nullptr, argv.data(), environment);
  posix_spawn_file_actions_destroy(&actions);
  close(outputFd);
  if (spawned != 0) throw std::runtime_error("cannot start " + args[0]);
  return child;
}

int OpenNull() {
  const int null = open("/dev/null", O_WRONLY | O_CLOEXEC);
  if (null < 0) throw std::runtime_error("cannot open /dev/null");
  return null;
}

// Starts `sqlite3 database .dump` writing to outputFd, which it then owns.
pid_t SpawnDump(const fs::path& database, int outputFd) {
  return Spawn({"sqlite3", database.string(), ".dump"}, outputFd);
}

// The CPU seconds of a dump.
double AwaitDump(pid_t child) {
  const std::optional<rusage> usage = Collect(child);
  if (!usage) throw std::runtime_error("sqlite3 .dump failed");
  return CpuSeconds(*usage);
}

// The time that dumping the shop's databases to /dev/null takes.
Timing TimeDump(const fs::path& work) {
  Timing timing;
  const Clock::time_point start = Clock::now();
  for (const char* name : kDumpedDatabases) {
    timing.cpuSeconds += AwaitDump(SpawnDump(work / name, OpenNull()));
  }
  timing.seconds = SecondsSince(start);
  return timing;
}

// Bytes that dumping the shop's databases writes (a second, untimed dump).
int64_t DumpBytes(const fs::path& work) {
  int64_t bytes = 0;
  for (const char* name : kDumpedDatabases) {
    int pipeFds[2];
    if (pipe2(pipeFds, O_CLOEXEC) != 0) throw std::runtime_error("pipe failed");
    const pid_t child = SpawnDump(work / name, pipeFds[1]);
    char buffer[1 << 16];
    for (ssize_t n; (n = read(pipeFds[0], buffer, sizeof buffer)) > 0;) bytes += n;
    close(pipeFds[0]);
    AwaitDump(child);
  }
  return bytes;
}

// The settings of a pending-mode run in the work folder, with the shop's
// names from its config.ini.
ferrix::ExportSettings PendingRun(const fs::path& work) {
  const ferrix::IniAccessor config(work / "config.ini");
  auto manager = [&](const char* key) {
    return config.ReadValue("경영자", key, ferrix::Value("")).Text();
  };
  ferrix::ExportSettings run;
  run.QuietMode = true;
  run.ConfigDbPath = work / "config.mdb";
  run.DataDbPath = work / "data.mdb";
  run.OutgoDbPath = work / "outgo.mdb";
  run.ScriptPath = work / "bench.sql";
  run.LogPath = work / "benchU.log";
  run.MarkJournalPath = work / "MarkJournal.dat";
  run.Group = manager("Group");
  run.Sangho = manager("상호");
  run.Chairman = manager("대표자");
  run.ApplyDCinRO = config.ReadValue("NewType", "ApplyDCinRO", false);
  return run;
}

// The point-of-sale program writing while the export runs: every 10 ms a
// short write transaction on data.mdb and one on config.mdb that change
// nothing the export reads. The longest of them is how long the till waited
// for its own databases.
class Till {
 public:
  explicit Till(const fs::path& work) {
    for (const char* name : {"data.mdb", "config.mdb"}) {
      databases_.push_back(std::make_unique<ferrix::test::SqliteFile>(work / name, 600000));
    }
    thread_ = std::thread([this] { Trade(); });
  }
  ~Till() {
    stop_ = true;
    thread_.join();
  }
  Till(const Till&) = delete;
  Till& operator=(const Till&) = delete;

  double LongestWaitSeconds() const { return longest_; }

 private:
  void Trade() {
    const char* const writes[] = {
        "BEGIN IMMEDIATE; UPDATE Set_Menu1 SET name = name WHERE rowid = 1; COMMIT",
        "BEGIN IMMEDIATE; UPDATE set_basic SET jobtime_start = jobtime_start; COMMIT"};
    while (!stop_) {
      for (size_t i = 0; i < databases_.size(); ++i) {
        const Clock::time_point start = Clock::now();
        sqlite3* db = databases_[i]->handle();
        if (sqlite3_exec(db, writes[i], nullptr, nullptr, nullptr) != SQLITE_OK) {
          sqlite3_exec(db, "ROLLBACK", nullptr, nullptr, nullptr);
        }
        longest_ = std::max(longest_.load(), SecondsSince(start));
      }
      std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
  }

  std::vector<std::unique_ptr<ferrix::test::SqliteFile>> databases_;
  std::atomic<bool> stop_ = false;
  std::atomic<double> longest_ = 0;
  std::thread thread_;
};

struct ExportRun {
  Timing timing;
  long peakKiB = 0;
  double tillWaitSeconds = 0;
};

// What the child measures and sends back through a pipe.
struct ChildFigures {
  double seconds = 0;
  double tillWaitSeconds = 0;
};

// One FX_MakeSQL in a child process, while the till trades when asked; its
// wall time and the till's longest wait come back through a pipe, its CPU
// time and peak memory from wait4.
ExportRun RunExport(const fs::path& work, bool trading = true) {
  int pipeFds[2];
  if (pipe(pipeFds) != 0) throw std::runtime_error("pipe failed");
  std::fflush(nullptr);
  const pid_t child = fork();
  if (child < 0) throw std::runtime_error("fork failed");
  if (child == 0) {
    close(pipeFds[0]);
    const ferrix::ExportSettings run = PendingRun(work);
    ChildFigures figures;
    bool done = false;
    {
      const std::optional<Till> till = trading ? std::make_optional<Till>(work) : std::nullopt;
      const Clock::time_point start = Clock::now();
      ferrix::SilentMeter meter;
      done = ferrix::FX_MakeSQL(
                 run, [](const std::string&) {}, meter)
                 .done;
      figures.seconds = SecondsSince(start);
      if (till) figures.tillWaitSeconds = till->LongestWaitSeconds();
    }
    const bool sent = write(pipeFds[1], &figures, sizeof figures) == sizeof figures;
    _exit(done && sent ? 0 : 1);
  }
  close(pipeFds[1]);
  ExportRun run;
  ChildFigures figures;
  const bool received = read(pipeFds[0], &figures, sizeof figures) == sizeof figures;
  close(pipeFds[0]);
  run.timing.seconds = figures.seconds;
  run.tillWaitSeconds = figures.tillWaitSeconds;
  const std::optional<rusage> usage = Collect(child);
  if (!usage || !received) throw std::runtime_error("FX_MakeSQL failed");
  run.timing.cpuSeconds = CpuSeconds(*usage);
  run.peakKiB = usage->ru_maxrss;
  return run;
}

struct ScriptFigures {
  int64_t bytes = 0;
  int64_t statements = 0;  // every line but "# END #" and the empty ones
  int64_t sales = 0;       // "Insert Into SellingTB (" lines
};

ScriptFigures ReadScript(const fs::path& script) {
  std::ifstream in(script, std::ios::binary);
  if (!in) throw std::runtime_error("no upload script was written");
  ScriptFigures figures;
  for (std::string line; std::getline(in, line);) {
    figures.bytes += static_cast<int64_t>(line.size()) + 1;
    if (!line.empty() && line.back() == '\r') line.pop_back();
    if (line.empty() || line == "# END #") continue;
    ++figures.statements;
    if (line.starts_with("Insert Into SellingTB (")) ++figures.sales;
  }
  return figures;
}

// Error reports of script generation go into the run log.
void RequireCleanRunLog(const fs::path& log) {
  std::ifstream in(log, std::ios::binary);
  for (std::string line; std::getline(in, line);) {
    if (line.find("<e>") != std::string::npos) throw std::runtime_error("run log: " + line);
  }
}

// "wall (cpu)" with the given decimals.
std::string WallAndCpu(double wall, double cpu, int decimals) {
  char text[64];
  std::snprintf(text, sizeof text, "%.*f (%.*f)", decimals, wall, decimals, cpu);
  return text;
}

std::string Rate(int64_t count, const Timing& timing) {
  const auto n = static_cast<double>(count);
  return WallAndCpu(n / timing.seconds, n / timing.cpuSeconds, 0);
}

void PrintHeader() {
  std::printf(
      "| Pending sales | Statement lines | Script MB | Export s | Sales/s | Lines/s | Peak MB "
      "| .dump s | Export / .dump time | Script / .dump bytes | Till's longest wait s |\n"
      "|---:|---:|---:|---:|---:|---:|---:|---:|---:|---:|---:|\n");
}

void MeasureShop(const fs::path& shop, const fs::path& work) {
  std::fprintf(stderr, "%s: copying\n", shop.c_str());
  CopyShop(shop, work);
  const int64_t pending = PendingSales(work / "data.mdb");
  std::fprintf(stderr, "%s: %lld pending sales; sqlite3 .dump\n", shop.c_str(),
               static_cast<long long>(pending));
  const Timing dump = TimeDump(work);
  const int64_t dumpBytes = DumpBytes(work);
  std::fprintf(stderr, "%s: FX_MakeSQL\n", shop.c_str());
  const ExportRun run = RunExport(work);
  RequireCleanRunLog(work / "benchU.log");
  const ScriptFigures script = ReadScript(work / "bench.sql");
  if (script.sales != pending) {
    throw std::runtime_error("exported " + std::to_string(script.sales) + " of " +
                             std::to_string(pending) + " pending sales");
  }
  const Timing& made = run.timing;
  std::printf(
      "| %lld | %lld | %.1f | %s | %s | %s | %.1f | %s | %s | %.2f | %.2f |\n",
      static_cast<long long>(pending), static_cast<long long>(script.statements),
      static_cast<double>(script.bytes) / 1e6, WallAndCpu(made.seconds, made.cpuSeconds, 1).c_str(),
      Rate(pending, made).c_str(), Rate(script.statements, made).c_str(),
      static_cast<double>(run.peakKiB) / 1024, WallAndCpu(dump.seconds, dump.cpuSeconds, 1).c_str(),
      WallAndCpu(made.seconds / dump.seconds, made.cpuSeconds / dump.cpuSeconds, 1).c_str(),
      static_cast<double>(script.bytes) / static_cast<double>(dumpBytes), run.tillWaitSeconds);
  std::fflush(stdout);
  fs::remove_all(work);
}

// `gzip -c script > /dev/null`.
Timing TimeGzip(const fs::path& script) {
  const Clock::time_point start = Clock::now();
  const std::optional<rusage> usage = Collect(Spawn({"gzip", "-c", script.string()}, OpenNull()));
  if (!usage) throw std::runtime_error("gzip -c failed");
  return {SecondsSince(start), CpuSeconds(*usage)};
}

// `sqlite3 DB .dump | gzip -c > /dev/null` of the shop's databases, one after
// the other: how fast they can be read as SQL and compressed at all.
Timing TimeDumpAndGzip(const fs::path& work) {
  Timing timing;
  const Clock::time_point start = Clock::now();
  for (const char* name : kDumpedDatabases) {
    const std::optional<rusage> usage =
        Collect(Spawn({"bash", "-c", "set -o pipefail; sqlite3 \"$1\" .dump | gzip -c", "bash",
                       (work / name).string()},
                      OpenNull()));
    if (!usage) throw std::runtime_error(".dump | gzip -c failed");
    timing.cpuSeconds += CpuSeconds(*usage);
  }
  timing.seconds = SecondsSince(start);
  return timing;
}

fs::path OnPath(const std::string& name) {
  const char* path = std::getenv("PATH");
  std::istringstream folders(path ? path : "/usr/bin:/bin");
  for (std::string folder; std::getline(folders, folder, ':');) {
    const fs::path candidate = fs::path(folder) / name;
    if (access(candidate.c_str(), X_OK) == 0) return candidate;
  }
  throw std::runtime_error("no " + name + " on the PATH");
}

// A program folder for one run: the shop, ferrix, gzip.exe and ftp.ini.
void MakeProgramFolder(const fs::path& shop, const fs::path& folder, int port) {
  CopyShop(shop, folder);
  fs::copy_file(FERRIX_EXE, folder / "ferrix");
  fs::create_symlink(OnPath("gzip"), folder / "gzip.exe");
  fs::create_directory(folder / "AutoLoadData");
  std::ofstream(folder / "ftp.ini", std::ios::binary)
      << "[FTP]\r\nServer=127.0.0.1\r\nPort=" << port << "\r\nUser=bench\r\nPassword=bench\r\n";
  // A password file that others can read is refused.
  fs::permissions(folder / "ftp.ini", fs::perms::owner_read | fs::perms::owner_write);
}

// The environment without a display: the run shows no window.
std::vector<char*> Headless() {
  std::vector<char*> environment;
  for (char** entry = environ; *entry; ++entry) {
    if (!std::string(*entry).starts_with("DISPLAY=")) environment.push_back(*entry);
  }
  environment.push_back(nullptr);
  return environment;
}

// One whole run of ferrix in its program folder; CPU time is ferrix's and
// gzip's, not the server's.
Timing TimeWholeRun(const fs::path& folder) {
  std::vector<char*> environment = Headless();
  const Clock::time_point start = Clock::now();
  const std::optional<rusage> usage =
      Collect(Spawn({(folder / "ferrix").string()}, OpenNull(), environment.data()));
  if (!usage) throw std::runtime_error("the whole run of ferrix failed");
  return {SecondsSince(start), CpuSeconds(*usage)};
}

int64_t UploadedFiles(const fs::path& root) {
  int64_t count = 0;
  for (const auto& entry : fs::recursive_directory_iterator(root)) {
    count += entry.path().extension() == ".gz" ? 1 : 0;
  }
  return count;
}

void MeasureWholeRun(const fs::path& shop, const fs::path& work) {
  std::fprintf(stderr, "%s: generation alone\n", shop.c_str());
  CopyShop(shop, work);
  const int64_t pending = PendingSales(work / "data.mdb");
  const Timing made = RunExport(work, false).timing;
  const Timing gzip = TimeGzip(work / "bench.sql");
  const Timing dumpAndGzip = TimeDumpAndGzip(work);
  std::fprintf(stderr, "%s: whole run\n", shop.c_str());
  const fs::path server = work / "server";
  const fs::path folder = work / "program";
  fs::create_directories(server);
  // A run of ferrix ends any gzip.exe on the machine: runs take turns.
  const ferrix::test::ProcessNameLock compressorLock("gzip.exe");
  const ferrix::test::FtpServerProcess ftp(server.string(), "bench", "bench");
  MakeProgramFolder(shop, folder, ftp.port());
  const Timing whole = TimeWholeRun(folder);
  if (UploadedFiles(server) != 1 || PendingSales(folder / "data.mdb") != 0) {
    throw std::runtime_error("the whole run did not send every sale");
  }
  const double baseWall = made.seconds + gzip.seconds;
  const double baseCpu = made.cpuSeconds + gzip.cpuSeconds;
  std::printf(
      "| %lld | %s | %s | %s | %s | %s | %s | %s |\n", static_cast<long long>(pending),
      WallAndCpu(made.seconds, made.cpuSeconds, 1).c_str(),
      WallAndCpu(gzip.seconds, gzip.cpuSeconds, 1).c_str(),
      WallAndCpu(baseWall, baseCpu, 1).c_str(),
      WallAndCpu(whole.seconds, whole.cpuSeconds, 1).c_str(),
      WallAndCpu(whole.seconds / baseWall, whole.cpuSeconds / baseCpu, 2).c_str(),
      WallAndCpu(dumpAndGzip.seconds, dumpAndGzip.cpuSeconds, 1).c_str(),
      WallAndCpu(whole.seconds / dumpAndGzip.seconds, whole.cpuSeconds / dumpAndGzip.cpuSeconds, 2)
          .c_str());
  std::fflush(stdout);
  fs::remove_all(work);
}

}  // namespace

int main(int argc, char** argv) {
  const bool wholeRun = argc > 1 && std::string(argv[1]) == "--whole-run";
  if (wholeRun) {
    --argc;
    ++argv;
  }
  if (argc < 3) {
    std::fprintf(stderr, "usage: ferrix_scaling [--whole-run] WORK_FOLDER SHOP_FOLDER...\n");
    return 2;
  }
  try {
    if (wholeRun) {
      std::printf(
          "| Pending sales | Generation s | gzip -c s | Generation + gzip s | Whole run s "
          "| Whole run / (generation + gzip) | .dump → gzip -c s | Whole run / (.dump → gzip -c) "
          "|\n|---:|---:|---:|---:|---:|---:|---:|---:|\n");
    } else {
      PrintHeader();
    }
    for (int i = 2; i < argc; ++i) {
      const fs::path shop = argv[i];
      const fs::path work = fs::path(argv[1]) / shop.filename();
      if (wholeRun) {
        MeasureWholeRun(shop, work);
      } else {
        MeasureShop(shop, work);
      }
    }
  } catch (const std::exception& e) {
    std::fprintf(stderr, "ferrix_scaling: %s\n", e.what());
    return 1;
  }
  return 0;
}
