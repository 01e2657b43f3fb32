// The single-instance lock when ferrix.lock cannot be opened for writing, or
// cannot be had at all: a second run never goes on beside the first.
#include <fcntl.h>
#include <linux/fs.h>
#include <sys/file.h>
#include <sys/ioctl.h>
#include <unistd.h>

#include <filesystem>
#include <string>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "app/run_cycle.h"
#include "cycle_helpers.h"
#include "support/program_folder.h"

namespace ferrix::test {
namespace {

namespace fs = std::filesystem;
using ::testing::Contains;
using ::testing::ElementsAre;
using ::testing::StartsWith;

// A file that nobody may open for writing, root included, while it lives.
class ImmutableFile {
 public:
  // path_ must stay declared before set_, because SetFlag already reads path_ while set_ is being
  // initialised.
  explicit ImmutableFile(const std::string& path) : path_(path), set_(SetFlag(true)) {}
  ~ImmutableFile() {
    // An immutable file can't be deleted either, so the flag has to go before the folder is
    // cleaned up; a local in the test body is destroyed ahead of the fixture's folder_.
    if (set_) SetFlag(false);
  }
  ImmutableFile(const ImmutableFile&) = delete;
  ImmutableFile& operator=(const ImmutableFile&) = delete;
  bool set() const { return set_; }

 private:
  bool SetFlag(bool on) const {
    // Read-only access is enough for both ioctls, and clearing the flag needs it, since an
    // immutable file refuses to open for writing.
    const int fd = open(path_.c_str(), O_RDONLY);
    int flags = 0;
    bool done = fd >= 0 && ioctl(fd, FS_IOC_GETFLAGS, &flags) == 0;
    // Changes one bit of the flags just read, so the file's other attributes survive the write
    // back.
    flags = on ? flags | FS_IMMUTABLE_FL : flags & ~FS_IMMUTABLE_FL;
    done = done && ioctl(fd, FS_IOC_SETFLAGS, &flags) == 0;
    if (fd >= 0) close(fd);
    return done;
  }

  std::string path_;
  bool set_;
};

class InstanceLock : public testing::Test {
 protected:
  InstanceLock() {
    EXPECT_TRUE(MakeShop(folder_.path(), "--empty"));
    fs::create_symlink(FindProgram("gzip"), folder_ / "gzip.exe");
  }
  std::string LockPath() const { return folder_ / "ferrix.lock"; }

  ProgramFolder folder_;
};

TEST_F(InstanceLock, LockFileThatCannotBeWrittenStillKeepsASecondRunOut) {
  WriteFile(LockPath(), "");
  const ImmutableFile readOnly(LockPath());
  if (!readOnly.set()) GTEST_SKIP() << "no immutable files on this file system";
  // flock, unlike fcntl write locks, grants an exclusive lock on a read-only descriptor.
  const int held = open(LockPath().c_str(), O_RDONLY);
  ASSERT_EQ(flock(held, LOCK_EX | LOCK_NB), 0);

  const RunResult refused = folder_.Run(folder_.Ferrix(), {});
  // Closing the descriptor drops the lock while the file stays immutable, so the next run differs
  // from the refused one only in finding the lock free.
  close(held);
  const RunResult alone = folder_.Run(folder_.Ferrix(), {});

  EXPECT_EQ(refused.status, kExitAnotherInstance) << refused.err;
  EXPECT_EQ(alone.status, kExitDone) << alone.err;
  const auto log = folder_.RunLogTexts();
  ASSERT_FALSE(log.empty());
  EXPECT_THAT(log.front(), StartsWith("Ferrix.exe ... EXIT (App.PrevInstance) "));
  EXPECT_THAT(log, Contains("Ferrix.exe ... UPLOAD DONE !!!!!!!!!!"));
}

TEST_F(InstanceLock, RunWithoutALockEndsWithARunLogLine) {
  // The link's target lies in a missing folder, so opening it fails with ENOENT even with O_CREAT,
  // and for root too.
  fs::create_symlink("/nonexistent-folder/ferrix.lock", LockPath());

  const RunResult run = folder_.Run(folder_.Ferrix(), {});

  EXPECT_EQ(run.status, kExitNotStarted) << run.err;
  EXPECT_THAT(folder_.RunLogTexts(),
              ElementsAre("Ferrix.exe ... EXIT (no lock) " + LockPath() +
                          ": No such file or directory"));
  EXPECT_FALSE(fs::exists(folder_ / "AutoLoadData"));
}

}  // namespace
}  // namespace ferrix::test
