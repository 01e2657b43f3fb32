/*
 * Runs programs from a temporary folder and gives tests their exit status, output, log lines and
 * peak memory. Run and RunMeasured both go through Start, which numbers each started program; the
 * number names its two output files, kept in a second folder so that they stay out of FileNames.
 * The run log is found by the shape of its name and returned without clock stamps, so tests can
 * compare lines without knowing the time.
 */
#include "support/program_folder.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <sstream>

#include "sysutil/text_codec.h"

namespace ferrix::test {
namespace {

namespace fs = std::filesystem;

constexpr std::chrono::seconds kRunLimit{60};
constexpr char kTimeProgram[] = "/usr/bin/time";  // GNU time (package time)

void LinkOrCopy(const std::string& from, const std::string& to) {
  std::error_code linkFailed;
  // Hard links fail across file systems; the error code keeps that from throwing, and the copy,
  // which does throw, takes over.
  fs::create_hard_link(from, to, linkFailed);
  if (linkFailed) fs::copy_file(from, to);
}

// The environment with the leak suppressions of the sanitizer build added.
std::vector<std::string> ProgramEnvironment(const std::string& display) {
  const std::string suppressions = "suppressions=" FERRIX_LEAK_SUPPRESSIONS;
  std::vector<std::string> environment = EnvironmentWithDisplay(display);
  // An existing entry is extended, as options are separated by colons: LSAN_OPTIONS=verbosity=1
  // becomes LSAN_OPTIONS=verbosity=1:suppressions=...
  auto options = std::ranges::find_if(
      environment, [](const std::string& entry) { return entry.starts_with("LSAN_OPTIONS="); });
  if (options == environment.end()) {
    environment.push_back("LSAN_OPTIONS=" + suppressions);
  } else {
    *options += ":" + suppressions;
  }
  return environment;
}

// "HH:nn:ss " at the start of a run-log line.
bool HasClockStamp(std::string_view line) {
  return line.size() >= 9 && IsDigits(line.substr(0, 2)) && line[2] == ':' &&
         IsDigits(line.substr(3, 2)) && line[5] == ':' && IsDigits(line.substr(6, 2)) &&
         line[8] == ' ';
}

// "[HH:nn:ss.mmm] " at the start of a transfer or error-report line.
bool HasMillisecondStamp(std::string_view line) {
  // For "[14:30:05.123] " the 8 characters after the bracket get a space appended, which makes
  // them a stamp that HasClockStamp accepts.
  return line.size() >= 15 && line[0] == '[' &&
         HasClockStamp(std::string(line.substr(1, 8)) + " ") && line[9] == '.' &&
         IsDigits(line.substr(10, 3)) && line.substr(13, 2) == "] ";
}

// A run-log line without its stamp; the continuation lines of a report have none.
std::string WithoutStamp(const std::string& line) {
  if (HasClockStamp(line)) return line.substr(9);
  if (HasMillisecondStamp(line)) return line.substr(15);
  return line;
}

}  // namespace

bool IsDigits(std::string_view text) {
  return !text.empty() && std::ranges::all_of(text, [](char c) { return c >= '0' && c <= '9'; });
}

ProgramFolder::ProgramFolder() {
  LinkOrCopy(FERRIX_EXE, Ferrix());
  LinkOrCopy(FERRIX_PROBE_EXE, Probe());
}

void ProgramFolder::WriteConfig(const std::string& text) const {
  WriteFile(folder_ / "config.ini", ToAnsi(text));
}

RunResult ProgramFolder::Run(const std::string& program, const std::vector<std::string>& args,
                             const std::string& display) const {
  RunResult result;
  {
    // The inner block ends before the files are read: after a time-out the destructor stops and
    // reaps the program first, so it can write no more.
    Child child = Start(program, args, display);
    result.status = child.Wait(kRunLimit).value_or(-1);
  }
  result.out = ReadFile(OutputPath(started_));
  result.err = ReadFile(outputs_ / (std::to_string(started_) + ".err"));
  return result;
}

RunResult ProgramFolder::RunMeasured(const std::string& program,
                                     const std::vector<std::string>& args) const {
  const std::string figures = outputs_ / "peak_resident_kib";
  // A figure from an earlier run must not pass for this one if time writes none.
  fs::remove(figures);
  // time leaves the program running when it is ended itself: timeout ends the
  // program at the same limit (time counts its children with it).
  std::vector<std::string> timed{
      "-f", "%M", "-o", figures, "timeout", "-k", "5", std::to_string(kRunLimit.count()), program};
  timed.insert(timed.end(), args.begin(), args.end());
  RunResult result = Run(kTimeProgram, timed);
  // The figure is the last line; a line on the exit status may come first.
  std::string text = ReadFile(figures);
  while (!text.empty() && text.back() == '\n') text.pop_back();
  // After "Command exited with non-zero status 1" and a line break, 20480 is read from behind the
  // last break; for a single line rfind gives npos, and npos + 1 wraps to 0, the start of the
  // text.
  if (!text.empty()) result.peakResidentKiB = std::stol(text.substr(text.rfind('\n') + 1));
  return result;
}

Child ProgramFolder::Start(const std::string& program, const std::vector<std::string>& args,
                           const std::string& display) const {
  const std::string n = std::to_string(++started_);
  return Child(program, args, ProgramEnvironment(display), outputs_ / (n + ".out"),
               outputs_ / (n + ".err"));
}

std::vector<std::string> ProgramFolder::FileNames() const {
  return NamesIn(path());
}

std::string ProgramFolder::RunLogPath() const {
  for (const std::string& name : FileNames()) {
    // Eight digits and the 5 characters of "U.log" make 13, as in 20240315U.log; the first match
    // wins.
    if (name.size() == 13 && IsDigits(name.substr(0, 8)) && name.ends_with("U.log")) {
      return folder_ / name;
    }
  }
  return "";
}

std::vector<std::string> ProgramFolder::RunLogTexts() const {
  const std::string path = RunLogPath();
  std::vector<std::string> texts;
  if (path.empty()) return texts;
  const std::string content = FromAnsi(ReadFile(path));
  // A log whose last line is cut off fails the test here, yet reading goes on and leaves that
  // piece out.
  EXPECT_TRUE(content.ends_with("\r\n")) << content;
  for (size_t start = 0, end; (end = content.find("\r\n", start)) != std::string::npos;
       start = end + 2) {
    texts.push_back(WithoutStamp(content.substr(start, end - start)));
  }
  return texts;
}

std::string ProbeValue(const std::string& out, const std::string& key) {
  std::istringstream lines(out);
  for (std::string line; std::getline(lines, line);) {
    // Including the "=" keeps the key "log" from matching a line "logs=1"; the first matching line
    // wins.
    if (line.starts_with(key + "=")) return line.substr(key.size() + 1);
  }
  return "";
}

}  // namespace ferrix::test
