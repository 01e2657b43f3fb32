#include "sysutil/child_process.h"

#include <cctype>
#include <cerrno>
#include <filesystem>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "process_lookup.h"
#include "support/temp_folder.h"
#include "sysutil/clock.h"
#include "sysutil/error.h"
#include "sysutil/path.h"
#include "sysutil/process.h"

namespace ferrix {
namespace {

// child_helper copied into a fresh folder under the name a test gives it, as
// gzip.exe lies in the program folder.
class ChildTest : public ::testing::Test {
 protected:
  std::string Helper(const std::string& exeName) {
    const std::string path = folder_ / exeName;
    std::filesystem::copy_file(PathFromUtf8(FERRIX_CHILD_HELPER), PathFromUtf8(path));
    return path;
  }

  ChildProcess Start(const std::string& exeName, int milliseconds, int status,
                     const std::vector<std::string>& extra = {}, const std::string& input = "") {
    std::vector<std::string> arguments = {Report(), std::to_string(milliseconds),
                                          std::to_string(status)};
    arguments.insert(arguments.end(), extra.begin(), extra.end());
    return ChildProcess(Helper(exeName), arguments, input);
  }

  std::string Report() const { return folder_ / "보고.txt"; }

  test::TempFolder folder_;
};

// Ends the test when a child is not done within a minute, so a child that
// never ends shows as a failure rather than a hang.
void AwaitEnd(ChildProcess& child) {
  const uint32_t start = TickCount();
  while (!child.HasEnded()) {
    ASSERT_LT(TickCount() - start, 60000u) << "the child does not end";
    SleepMs(10);
  }
}

// A name no other process on the machine uses (Linux keeps 15 bytes of it).
std::string UniqueName() {
  return "fxw" + std::to_string(CurrentProcessId() % 1000000) + ".exe";
}

// Windows builds one command line from the arguments and the child splits it
// again: spaces, quotes, backslashes and Hangul must come through whole.
TEST_F(ChildTest, ArgumentsAndInputArriveWhole) {
  const std::vector<std::string> arguments = {
      "plain", "two words", "", "say \"hi\"", "end\\", "dir\\ name\\\\", "\\\"", "매장 파일.txt"};
  ChildProcess child = Start("helper.exe", 0, 0, arguments, "line one\nline two\n");
  AwaitEnd(child);
  EXPECT_TRUE(child.Succeeded());
  EXPECT_EQ(child.EndText(), "exit status 0");
  std::string expected;
  for (const std::string& argument : arguments) expected += argument + "\n";
  EXPECT_EQ(test::ReadFile(Report()), expected + "line one\nline two\n");
}

TEST_F(ChildTest, AFailingChildReportsItsStatus) {
  ChildProcess child = Start("helper.exe", 0, 3);
  AwaitEnd(child);
  EXPECT_FALSE(child.Succeeded());
  EXPECT_EQ(child.EndText(), "exit status 3");
}

TEST_F(ChildTest, AMissingProgramRaisesTheSystemError) {
  try {
    ChildProcess child(folder_ / "missing.exe", {});
    ADD_FAILURE() << "started " << child.id();
  } catch (const Error& error) {
    EXPECT_EQ(error.code(), ENOENT) << error.what();
  }
}

// The run cycle watches gzip.exe by name and ends one that hangs.
TEST_F(ChildTest, ARunningChildIsFoundByNameAndKilled) {
  const std::string name = UniqueName();
  ChildProcess child = Start(name, 60000, 0);
  EXPECT_FALSE(child.HasEnded());
  EXPECT_EQ(child.EndText(), "still running");
  EXPECT_EQ(test::FindProcess(test::UpperCase(name)), child.id());
  EXPECT_EQ(test::FindProcess(name.substr(1)), 0) << "whole names only";

  KillProcess(child.id());
  AwaitEnd(child);
  EXPECT_FALSE(child.Succeeded());
  EXPECT_EQ(test::FindProcess(name), 0);
}

}  // namespace
}  // namespace ferrix
