#include "app/status_report.h"

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <ctime>
#include <filesystem>
#include <iterator>
#include <optional>
#include <string_view>
#include <vector>

#include "app/script_stamp.h"
#include "app/work_folder.h"
#include "sysutil/file.h"
#include "sysutil/path.h"
#include "sysutil/text.h"
#include "sysutil/text_codec.h"

namespace ferrix {
namespace {

namespace fs = std::filesystem;

constexpr size_t kRunsShown = 10;
constexpr size_t kStampLength = 15;  // YYYYMMDD_hhmmss
const std::string kRunStart(80, '-');
const std::string kLinePrefix = "Ferrix.exe ... ";
const std::string kSummaryPrefix = kLinePrefix + "SUMMARY ";
const std::string kExitPrefix = kLinePrefix + "EXIT ";

// One start of the program as its run log tells it.
struct PastRun {
  bool refused = false;  // a start that gave way before its run began
  std::string start;     // "YYYY-MM-DD hh:nn:ss"
  std::string exit;      // the exit status, or empty when the run wrote none
  std::string summary;   // what it did: its summary, or why it did not start
  std::string lastLine;  // its last line, for a run that wrote no summary
};

// A log line split into its "HH:nn:ss " or "[HH:nn:ss.mmm] " stamp and text.
struct LogLine {
  std::string time;  // "hh:nn:ss", or empty for a line without a stamp
  std::string text;
};

bool IsClock(std::string_view text) {
  return text.size() == 8 && AllDigits(text.substr(0, 2)) && text[2] == ':' &&
         AllDigits(text.substr(3, 2)) && text[5] == ':' && AllDigits(text.substr(6, 2));
}

LogLine SplitStamp(const std::string& line) {
  if (line.size() >= 9 && IsClock(std::string_view(line).substr(0, 8)) && line[8] == ' ') {
    return {line.substr(0, 8), line.substr(9)};
  }
  if (line.size() >= 15 && line[0] == '[' && IsClock(std::string_view(line).substr(1, 8)) &&
      line.compare(13, 2, "] ") == 0) {
    return {line.substr(1, 8), line.substr(15)};
  }
  return {"", line};
}

std::vector<LogLine> ReadLogLines(const std::string& path) {
  std::string bytes;
  if (ReadWholeFile(path, bytes) != 0) return {};
  const std::string text = FromAnsi(bytes);
  std::vector<LogLine> lines;
  for (size_t start = 0; start < text.size();) {
    size_t end = text.find('\n', start);
    if (end == std::string::npos) end = text.size();
    std::string line = text.substr(start, end - start);
    if (line.ends_with('\r')) line.pop_back();
    lines.push_back(SplitStamp(line));
    start = end + 1;
  }
  return lines;
}

// Run logs, YYYYMMDD + "U.log", oldest first.
std::vector<std::string> RunLogNames(const std::string& programFolder) {
  std::error_code ec;
  if (!fs::is_directory(PathFromUtf8(programFolder), ec)) return {};
  return SortedNames(programFolder, [](const fs::directory_entry& entry) {
    const std::string name = FileName(entry);
    return name.size() == 13 && name.ends_with("U.log") && AllDigits(name.substr(0, 8)) &&
           entry.is_regular_file();
  });
}

std::string IsoDate(const std::string& digits) {
  return digits.substr(0, 4) + "-" + digits.substr(4, 2) + "-" + digits.substr(6, 2);
}

// A start refused before its run began writes one line and no start lines.
std::optional<std::string> RefusedStartStatus(const std::string& text) {
  if (text.starts_with(kExitPrefix + "(App.PrevInstance)")) return "5";
  if (text.starts_with(kExitPrefix + "(no lock)") ||
      text.starts_with(kExitPrefix + "(not started)")) {
    return "1";
  }
  return std::nullopt;
}

// The runs of one run log, in the order they started. A refused start can
// write its line while another run works: it counts as a start of its own.
std::vector<PastRun> RunsOfLog(const std::string& path, const std::string& date) {
  std::vector<PastRun> runs;
  std::optional<size_t> current;
  for (const LogLine& line : ReadLogLines(path)) {
    const std::string start = date + " " + line.time;
    if (line.text == kRunStart) {
      runs.push_back({false, start, "", "", ""});
      current = runs.size() - 1;
    } else if (const auto refused = RefusedStartStatus(line.text)) {
      runs.push_back({true, start, *refused, line.text.substr(kLinePrefix.size()), ""});
    } else if (!current) {
      continue;
    } else if (line.text.starts_with(kSummaryPrefix)) {
      runs[*current].summary = line.text.substr(kSummaryPrefix.size());
    } else if (line.text.starts_with(kExitPrefix) &&
               AllDigits(line.text.substr(kExitPrefix.size()))) {
      runs[*current].exit = line.text.substr(kExitPrefix.size());
    } else if (!line.text.empty()) {
      runs[*current].lastLine = line.text;
    }
  }
  return runs;
}

// The last runs, oldest first, from as many of the newest run logs as it takes.
std::vector<PastRun> LastRuns(const std::string& programFolder) {
  std::vector<PastRun> runs;
  const std::vector<std::string> logs = RunLogNames(programFolder);
  for (auto log = logs.rbegin(); log != logs.rend() && runs.size() < kRunsShown; ++log) {
    std::vector<PastRun> earlier = RunsOfLog(programFolder + "/" + *log, IsoDate(*log));
    runs.insert(runs.begin(), earlier.begin(), earlier.end());
  }
  if (runs.size() > kRunsShown) runs.erase(runs.begin(), runs.end() - kRunsShown);
  return runs;
}

std::string ExitMeaning(const std::string& exit) {
  static const char* const kMeanings[] = {"done",
                                          "not started",
                                          "files wait",
                                          "compressor hung",
                                          "errors reported",
                                          "another run held the lock"};
  const int status = exit.size() == 1 ? exit[0] - '0' : -1;
  if (status < 0 || status > 5) return "exit " + exit;
  return "exit " + exit + " (" + kMeanings[status] + ")";
}

// mayRun: the last run that began, which may still be working.
std::string RunLine(const PastRun& run, bool mayRun) {
  std::string line = "  " + run.start + "  ";
  if (run.exit.empty()) {
    line += mayRun ? "no exit line yet: running now, or cut short"
                   : "no exit line: ended before its cycle, or cut short";
  } else {
    line += ExitMeaning(run.exit);
  }
  if (!run.summary.empty()) return line + "\n      " + run.summary;
  if (!run.lastLine.empty()) return line + "\n      last line: " + run.lastLine;
  return line;
}

std::string Size(int64_t bytes) {
  char text[64];
  if (bytes < 1024) return std::to_string(bytes) + " bytes";
  const double kib = static_cast<double>(bytes) / 1024;
  const bool mib = kib >= 1024;
  std::snprintf(text, sizeof text, "%.1f %s (%lld bytes)", mib ? kib / 1024 : kib,
                mib ? "MB" : "KB", static_cast<long long>(bytes));
  return text;
}

// The files a later run must send; waits is false only when surely none does.
std::string WaitingLine(const std::string& workFolder, bool& waits) {
  std::vector<std::string> waiting;
  try {
    waiting = WaitingFiles(workFolder);
  } catch (const std::exception& e) {
    waits = true;
    return "Files waiting: unknown, " + workFolder + " cannot be read (" + e.what() + ")";
  }
  waits = !waiting.empty();
  if (!waits) return "Files waiting: none";
  int64_t total = 0;
  for (const std::string& name : waiting) {
    total += std::max<int64_t>(0, FileSize(workFolder + "/" + name));
  }
  const std::string& oldest = waiting.front();
  return "Files waiting: " + std::to_string(waiting.size()) + ", oldest " +
         oldest.substr(0, Utf8PrefixLength(oldest, kStampLength)) + ", " + Size(total) + " in " +
         workFolder;
}

std::string LocalModificationTime(const fs::path& path) {
  const auto written = fs::last_write_time(path);
  const std::time_t t = std::chrono::system_clock::to_time_t(
      std::chrono::time_point_cast<std::chrono::system_clock::duration>(
          std::chrono::file_clock::to_sys(written)));
  char text[32];
  std::strftime(text, sizeof text, "%Y-%m-%d %H:%M:%S", std::localtime(&t));
  return text;
}

// The journal of a batch of marks lies there only while a run sets them, or
// after a run that was cut short meanwhile; the next run finishes its batch.
std::string MarkJournalLine(const std::string& programFolder) {
  const std::string path = programFolder + "/MarkJournal.dat";
  try {
    if (!fs::exists(PathFromUtf8(path))) return "Mark journal: none";
    return "Mark journal: " + path + ", " + Size(FileSize(path)) + ", modified " +
           LocalModificationTime(PathFromUtf8(path)) +
           " (left by a run cut short, or a run sets its marks now; the next run finishes it)";
  } catch (const std::exception& e) {
    return "Mark journal: " + path + " cannot be read (" + e.what() + ")";
  }
}

void Print(const std::string& text) {
  const std::string bytes = ToTerminal(text + "\n");
  std::fwrite(bytes.data(), 1, bytes.size(), stdout);
}

// A part that cannot be read says so, and the other parts are still shown.
template <typename Part>
void PrintPart(const std::string& title, Part part) {
  try {
    part();
  } catch (const std::exception& e) {
    Print(title + ": cannot be read (" + e.what() + ")");
  }
}

}  // namespace

int PrintStatus(const std::string& programFolder) {
  PrintPart("Last runs", [&] {
    const std::vector<PastRun> runs = LastRuns(programFolder);
    if (runs.empty()) return Print("Last runs: none in the run logs of " + programFolder);
    Print("Last runs, the newest last:");
    const auto lastBegun = std::ranges::find_if(runs.rbegin(), runs.rend(),
                                                [](const PastRun& run) { return !run.refused; });
    for (auto run = runs.begin(); run != runs.end(); ++run) {
      Print(RunLine(*run, lastBegun != runs.rend() && run == std::prev(lastBegun.base())));
    }
  });
  bool waits = false;
  Print(WaitingLine(programFolder + "/AutoLoadData", waits));
  Print(MarkJournalLine(programFolder));
  PrintPart("Newest stamp made", [&] {
    const std::string newest = NewestScriptStamp(programFolder);
    Print("Newest stamp made: " + (newest.empty() ? std::string("none") : newest));
  });
  std::fflush(stdout);
  return waits ? 2 : 0;
}

}  // namespace ferrix
