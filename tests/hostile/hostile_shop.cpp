/*
 * Builds a demo shop and a server folder in temporary folders, runs the real ferrix on them and
 * checks that no row or deleted entry is lost. The constructor makes the shop and notes its
 * deleted entries; a test then serves FTP, plants a fault and runs the program. The checks compare
 * the shop's data with the statements found in the scripts, uploaded or still waiting. The fault
 * must be repaired before the repaired run is checked.
 */
#include "hostile_shop.h"

#include <sys/stat.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <filesystem>

#include <gmock/gmock.h>

#include "support/child.h"
#include "sysutil/text_codec.h"

namespace ferrix::test {
namespace {

namespace fs = std::filesystem;

const char kUser[] = "hostile";
const char kDone[] = "Ferrix.exe ... UPLOAD DONE !!!!!!!!!!";

std::string ServerFolder(const TempFolder& root) {
  return root / (std::string("FX_") + kServerName);
}

std::vector<std::string> SortedVisibleNames(const std::string& folder) {
  std::vector<std::string> names;
  // With the error code, a missing folder gives no names instead of an exception.
  std::error_code missing;
  for (const auto& entry : fs::directory_iterator(folder, missing)) {
    const std::string name = entry.path().filename().string();
    // Dot files stay out, so a hidden filler that a test puts in the work folder does not count as
    // a script.
    if (!name.starts_with(".")) names.push_back(name);
  }
  std::ranges::sort(names);
  return names;
}

// The rows that must be in scripts: the marked ones, or with everyRow all of
// them, which must then be marked too.
void ExpectCarried(const std::string& folder, const ScriptRows& scripts, bool everyRow) {
  for (const Source& source : ExportedSources()) {
    const std::set<std::string> carried = scripts.Keys(source.table, source.keyColumns);
    const std::vector<SourceRow> rows = ReadSource(folder, source);
    EXPECT_FALSE(rows.empty()) << source.table << ": the shop has no rows to lose";
    for (const SourceRow& row : rows) {
      if (everyRow) {
        EXPECT_TRUE(row.marked) << source.table << " " << row.key << " not marked";
      }
      if (everyRow || row.marked) {
        EXPECT_TRUE(carried.contains(row.key))
            << source.table << " " << row.key << (row.marked ? ": marked" : "")
            << " without its statements";
      }
    }
  }
}

std::string Gunzip(const std::string& path) {
  const TempFolder scratch;
  {
    Child gzip(FindProgram("gzip"), {"-dc", path}, EnvironmentWithDisplay(""), scratch / "out",
               scratch / "err");
    EXPECT_EQ(gzip.Wait(std::chrono::seconds(10)), 0) << path << ": " << ReadFile(scratch / "err");
  }
  return ReadFile(scratch / "out");
}

void AddScripts(ScriptRows& rows, const std::string& folder) {
  std::error_code missing;
  for (const auto& entry : fs::directory_iterator(folder, missing)) {
    const std::string path = entry.path().string();
    // The two endings exclude each other, so a name such as a.txt.gz is added once, unpacked;
    // other names are ignored.
    if (path.ends_with(".gz")) rows.Add(FromAnsi(Gunzip(path)));
    if (path.ends_with(".txt")) rows.Add(FromAnsi(ReadFile(path)));
  }
}

}  // namespace

HostileShop::HostileShop() {
  const std::string command = "/usr/bin/python3 " FERRIX_SOURCE_DIR
                              "/tools/make_shop.py --days 2 --sales-per-day 6 --folder '" +
                              folder_.path() + "' --server-name " + kServerName + " --trade-name " +
                              kTradeName + " >/dev/null";
  EXPECT_EQ(std::system(command.c_str()), 0) << command;
  fs::create_symlink(FindProgram("gzip"), Path("gzip.exe"));
  fs::create_directory(ServerFolder(serverRoot_));
  // Taken before the first run, because a successful run leaves no such entries in the shop; the
  // later checks go by this list.
  deletedEntries_ = DeletedEntries(folder_.path());
  EXPECT_FALSE(deletedEntries_.empty()) << "the demo shop has deleted attendance entries";
}

std::vector<std::string> HostileShop::WorkFiles() const {
  return SortedVisibleNames(WorkFolder());
}

std::vector<std::string> HostileShop::ServerFiles() const {
  return SortedVisibleNames(ServerFolder(serverRoot_));
}

// A second call replaces the running server and rewrites ftp.ini for the new port with the default
// mode and no extra lines, so a test that needs others writes them after this call.
void HostileShop::ServeFtp(const std::string& mode) {
  server_.reset();
  server_.emplace(serverRoot_.path(), kUser, kFtpPassword, mode);
  WriteFtpIni(server_->port());
}

// Short time limits: a server that answers nonsense costs seconds, not minutes.
void HostileShop::WriteFtpIni(int port, mode_t mode, const std::string& extraLines) const {
  const std::string path = Path("ftp.ini");
  WriteFile(path, "[FTP]\r\nServer=127.0.0.1\r\nPort=" + std::to_string(port) +
                      "\r\nUser=" + kUser + "\r\nPassword=" + kFtpPassword +
                      "\r\nConnectTimeout=2\r\nResponseTimeout=2\r\nStallTimeout=2\r\n" +
                      extraLines);
  // Sets the mode whatever the file had before: with 0644 ferrix refuses the settings, with 0600
  // it uses them.
  chmod(path.c_str(), mode);
}

std::vector<std::string> HostileShop::RunFerrix(ExitStatus expected,
                                                const std::vector<std::string>& launcher) const {
  const size_t before = folder_.RunLogTexts().size();
  std::vector<std::string> command = launcher;
  command.push_back(folder_.Ferrix());
  // The first word is the program, the rest its arguments: without a launcher that is ferrix
  // alone, with setpriv ferrix becomes the last argument.
  const RunResult run = folder_.Run(command.front(), {command.begin() + 1, command.end()});
  EXPECT_EQ(run.status, expected) << "-1: still running after the time limit\n" << run.err;
  std::vector<std::string> texts = folder_.RunLogTexts();
  // The log grows over several runs, so earlier lines are dropped: 12 before and 20 after leave
  // the last 8. The min keeps the range valid if the log got shorter; then nothing is left.
  texts.erase(texts.begin(),
              texts.begin() + static_cast<std::ptrdiff_t>(std::min(before, texts.size())));
  EXPECT_THAT(texts, testing::Contains("Ferrix.exe ... EXIT " + std::to_string(expected)));
  return texts;
}

void HostileShop::ExpectRunEnded(const std::vector<std::string>& texts) {
  // The exit status is the last line, after the end of the upload stage.
  ASSERT_GE(texts.size(), 2u);
  // The ASSERT above keeps size() - 2 from wrapping around; it leaves only this function, so the
  // caller's checks still run.
  EXPECT_EQ(texts[texts.size() - 2], kDone);
  EXPECT_THAT(texts.back(), testing::StartsWith("Ferrix.exe ... EXIT "));
}

std::vector<std::string> HostileShop::RunUnderFault(ExitStatus expected) const {
  const std::vector<std::string> texts = RunFerrix(expected);
  ExpectRunEnded(texts);
  ExpectMarkedRowsHaveStatements();
  return texts;
}

void HostileShop::ExpectRepairedRunSendsEverything() const {
  ExpectRunEnded(RunFerrix());
  ExpectEverythingSent();
}

void HostileShop::ExpectScriptKept(const std::vector<std::string>& texts) const {
  const std::vector<std::string> kept = WorkFiles();
  ASSERT_EQ(kept.size(), 1u);
  EXPECT_TRUE(kept[0].ends_with(".gz")) << kept[0];
  EXPECT_THAT(texts,
              testing::Contains("UploadFile 2pass Falure! & Kill " + WorkFolder() + "/" + kept[0]));
  EXPECT_EQ(ServerFiles(), std::vector<std::string>{});
}

ScriptRows HostileShop::UploadedRows() const {
  ScriptRows rows;
  AddScripts(rows, ServerFolder(serverRoot_));
  return rows;
}

ScriptRows HostileShop::UploadedAndPendingRows() const {
  ScriptRows rows = UploadedRows();
  // A script waiting in the work folder counts too: its rows may be marked although the server has
  // nothing yet.
  AddScripts(rows, WorkFolder());
  return rows;
}

void HostileShop::ExpectPasswordInNoLog() const {
  for (const std::string& name : folder_.FileNames()) {
    // Other files are passed over, since ftp.ini has to hold the password.
    if (!name.ends_with(".log")) continue;
    EXPECT_EQ(ReadFile(Path(name)).find(kFtpPassword), std::string::npos) << name;
  }
}

void HostileShop::ExpectMarkedRowsHaveStatements() const {
  const ScriptRows scripts = UploadedAndPendingRows();
  ExpectCarried(folder_.path(), scripts, false);
  const std::vector<std::string> waiting = DeletedEntries(folder_.path());
  for (const std::string& id : deletedEntries_) {
    // An entry still in the shop is not lost; only one that is gone needs its removal in a script.
    if (std::ranges::find(waiting, id) != waiting.end()) continue;
    EXPECT_TRUE(scripts.RemovesEntry(id)) << "deleted entry " << id << " gone without its removal";
  }
}

void HostileShop::ExpectEverythingSent() const {
  EXPECT_EQ(WorkFiles(), std::vector<std::string>{});
  // Scripts still waiting do not count here, and every source row must be both marked and
  // uploaded.
  const ScriptRows sent = UploadedRows();
  ExpectCarried(folder_.path(), sent, true);
  EXPECT_EQ(DeletedEntries(folder_.path()), std::vector<std::string>{});
  for (const std::string& id : deletedEntries_) {
    EXPECT_TRUE(sent.RemovesEntry(id)) << "removal of deleted entry " << id << " not sent";
  }
}

}  // namespace ferrix::test
