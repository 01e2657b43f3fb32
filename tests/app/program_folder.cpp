/*
 * Sets up a program folder, runs programs in it and reads back what they leave. The constructor
 * puts both programs in place and WriteConfig adds the settings. Run goes through Start, waits for
 * the end and collects the exit status and both outputs. Start numbers the output files with
 * started_, and Run uses that number again to find them.
 */
#include "program_folder.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <regex>
#include <sstream>

#include "sysutil/text_codec.h"

namespace ferrix::test {
namespace {

namespace fs = std::filesystem;

constexpr std::chrono::seconds kRunLimit{60};

// A hard link cannot cross file systems, so a failed link falls back to a copy; if that fails too,
// copy_file throws.
void LinkOrCopy(const std::string& from, const std::string& to) {
  std::error_code linkFailed;
  fs::create_hard_link(from, to, linkFailed);
  if (linkFailed) fs::copy_file(from, to);
}

}  // namespace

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
    Child child = Start(program, args, display);
    result.status = child.Wait(kRunLimit).value_or(-1);
  }
  result.out = ReadFile(OutputPath(started_));
  result.err = ReadFile(outputs_ / (std::to_string(started_) + ".err"));
  return result;
}

Child ProgramFolder::Start(const std::string& program, const std::vector<std::string>& args,
                           const std::string& display) const {
  // Counting up first makes the first run write 1.out and 1.err, and leaves started_ at the number
  // of the latest run.
  const std::string n = std::to_string(++started_);
  return Child(program, args, EnvironmentWithDisplay(display), outputs_ / (n + ".out"),
               outputs_ / (n + ".err"));
}

std::vector<std::string> ProgramFolder::FileNames() const {
  std::vector<std::string> names;
  for (const auto& entry : fs::directory_iterator(path())) {
    names.push_back(entry.path().filename().string());
  }
  // A directory is listed in no particular order; sorting lets the tests compare whole lists.
  std::ranges::sort(names);
  return names;
}

std::string ProgramFolder::RunLogPath() const {
  static const std::regex runLogName(R"(\d{8}U\.log)");
  for (const std::string& name : FileNames()) {
    if (std::regex_match(name, runLogName)) return folder_ / name;
  }
  return "";
}

// Returns the log lines without their time: "12:34:56 text" gives "text". With no run log the list
// is empty.
std::vector<std::string> ProgramFolder::RunLogTexts() const {
  static const std::regex stamped(R"((\d{2}:\d{2}:\d{2}) (.*))");
  const std::string path = RunLogPath();
  std::vector<std::string> texts;
  if (path.empty()) return texts;
  std::string content = FromAnsi(ReadFile(path));
  EXPECT_TRUE(content.ends_with("\r\n")) << content;
  std::smatch parts;
  for (size_t start = 0, end; (end = content.find("\r\n", start)) != std::string::npos;
       start = end + 2) {
    const std::string line = content.substr(start, end - start);
    EXPECT_TRUE(std::regex_match(line, parts, stamped)) << line;
    // A line without a time leaves parts empty; it is kept whole, so the failure message shows it
    // in its place.
    texts.push_back(parts.size() == 3 ? parts[2].str() : line);
  }
  return texts;
}

std::string ProbeValue(const std::string& out, const std::string& key) {
  std::istringstream lines(out);
  for (std::string line; std::getline(lines, line);) {
    // Matching from the start of the line, with the equals sign, keeps LogPath from finding
    // InetLogPath. An empty result means an empty value or no such key.
    if (line.starts_with(key + "=")) return line.substr(key.size() + 1);
  }
  return "";
}

}  // namespace ferrix::test
