#include "sysutil/process.h"

#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "process_lookup.h"
#include "support/temp_folder.h"

extern char** environ;

namespace ferrix {
namespace {

// Children are copies of sleep run under a chosen name, as gzip.exe runs
// through a link in the program folder.
class ProcessTest : public ::testing::Test {
 protected:
  ~ProcessTest() override {
    for (pid_t child : children_) {
      kill(child, SIGKILL);
      waitpid(child, nullptr, 0);
    }
  }

  pid_t Start(const std::string& exeName) {
    const std::string path = folder_ / exeName;
    std::filesystem::create_symlink("/bin/sleep", path);
    char seconds[] = "60";
    char* argv[] = {const_cast<char*>(path.c_str()), seconds, nullptr};
    pid_t child = 0;
    EXPECT_EQ(posix_spawn(&child, path.c_str(), nullptr, nullptr, argv, environ), 0);
    children_.push_back(child);
    return child;
  }

  // Waits until the child has ended but leaves it unreaped (a zombie).
  static void WaitUntilZombie(pid_t child) {
    siginfo_t info{};
    ASSERT_EQ(waitid(P_PID, child, &info, WEXITED | WNOWAIT), 0);
  }

  void Reap(pid_t child) {
    int status = 0;
    ASSERT_EQ(waitpid(child, &status, 0), child);
    EXPECT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL);
    std::erase(children_, child);
  }

  // A name no other process on the machine uses (comm holds up to 15 bytes).
  static std::string UniqueName(const std::string& prefix) {
    return prefix + std::to_string(getpid() % 1000000) + ".exe";
  }

  test::TempFolder folder_;
  std::vector<pid_t> children_;
};

TEST_F(ProcessTest, FindsTheProcessWhateverTheLetterCase) {
  const std::string name = UniqueName("fx");
  const pid_t child = Start(test::UpperCase(name));

  EXPECT_EQ(test::FindProcess(name), child);
  EXPECT_EQ(test::FindProcess(test::UpperCase(name)), child);
}

TEST_F(ProcessTest, FindsGzipStartedUnderAnUpperCaseName) {
  const pid_t child = Start("GZIP.EXE");

  const int32_t id = test::FindProcess("gzip.exe");
  // A gzip.exe that another test started earlier would come first.
  EXPECT_TRUE(id == child || (id > 0 && id < child)) << id << " " << child;
}

TEST_F(ProcessTest, ComparesWholeNamesOnly) {
  const std::string name = UniqueName("fy");
  Start("x" + name);

  EXPECT_EQ(test::FindProcess(name), 0);
  EXPECT_EQ(test::FindProcess(name.substr(1)), 0);
  EXPECT_EQ(test::FindProcess(""), 0);
}

TEST_F(ProcessTest, TheLowestIdOfTwoCopiesWins) {
  const std::string name = UniqueName("fz");
  const pid_t first = Start(name);
  std::filesystem::remove(folder_ / name);
  const pid_t second = Start(name);

  EXPECT_EQ(test::FindProcess(name), std::min(first, second));
}

TEST_F(ProcessTest, AKilledProcessIsNoLongerFound) {
  const std::string name = UniqueName("fk");
  const pid_t child = Start(name);

  KillProcess(child);
  WaitUntilZombie(child);
  EXPECT_EQ(test::FindProcess(name), 0) << "a zombie is not running";
  Reap(child);
  EXPECT_EQ(test::FindProcess(name), 0);

  KillProcess(child);  // gone: returns quietly
}

// Ids 0 and below would address process groups; they are run in a child that
// leads its own group, so a fault cannot reach the test runner.
TEST(KillProcess, IgnoresIdsThatAreNoProcess) {
  const pid_t child = fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    setpgid(0, 0);
    KillProcess(0);
    KillProcess(-getpid());
    _exit(0);
  }
  int status = 0;
  ASSERT_EQ(waitpid(child, &status, 0), child);
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
}

}  // namespace
}  // namespace ferrix
