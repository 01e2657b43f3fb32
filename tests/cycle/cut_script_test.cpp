// Closing the script of a cut-short run: only its tail is read.
#include <fcntl.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include <string>

#include <gtest/gtest.h>

#include "app/cut_script.h"
#include "log/log.h"
#include "support/temp_folder.h"

namespace ferrix::test {
namespace {

const std::string kEnd = "# END #\r\n";

TEST(CloseCutScriptTest, CutsAfterTheLastWholeLineAndAppendsTheEndLine) {
  const std::string block(65536 - 1, 'x');
  const struct {
    const char* name;
    std::string text;
    std::string closed;
    bool changed;
  } cases[] = {
      {"whole", "A;\r\n" + kEnd, "A;\r\n" + kEnd, false},
      {"cut in a statement", "A;\r\nB ('반", "A;\r\n" + kEnd, true},
      {"cut after a whole line", "A;\r\n", "A;\r\n" + kEnd, true},
      {"cut in the end line", "A;\r\n# EN", "A;\r\n" + kEnd, true},
      {"no whole line", "B ('", kEnd, true},
      {"empty", "", kEnd, true},
      {"CR LF across two blocks of the tail",
       "A;\r\n" + block + "\r\n" + std::string(65536, 'y'),
       "A;\r\n" + block + "\r\n" + kEnd, true},
      {"last line end many blocks back", "A;\r\n" + std::string(300000, 'z'), "A;\r\n" + kEnd,
       true},
  };
  const TempFolder folder;
  for (const auto& c : cases) {
    const std::string path = folder / "20240105_093000_s.txt";
    WriteFile(path, c.text);
    EXPECT_EQ(CloseCutScript(path), c.changed) << c.name;
    EXPECT_EQ(ReadFile(path), c.closed) << c.name;
  }
}

// A backlog script of gigabytes: a sparse file of 6 GiB, cut short in its
// last line, is closed without being read whole.
TEST(CloseCutScriptTest, GigabyteScriptIsClosedFromItsTail) {
  const TempFolder folder;
  const std::string path = folder / "20240105_093000_s.txt";
  const int fd = open(path.c_str(), O_WRONLY | O_CREAT, 0600);
  ASSERT_GE(fd, 0);
  const off_t lastLine = off_t{6} << 30;
  const std::string tail = "A;\r\nB ('";
  ASSERT_EQ(pwrite(fd, tail.data(), tail.size(), lastLine), static_cast<ssize_t>(tail.size()));
  close(fd);

  EXPECT_TRUE(CloseCutScript(path));

  struct stat info {};
  ASSERT_EQ(stat(path.c_str(), &info), 0);
  EXPECT_EQ(info.st_size, lastLine + 4 + static_cast<off_t>(kEnd.size()));
}

// No room for the end line (here: a file size limit): a failure, not a
// script that looks closed.
TEST(CloseCutScriptTest, EndLineThatCannotBeAppendedIsAFailure) {
  const TempFolder folder;
  const std::string path = folder / "20240105_093000_s.txt";
  WriteFile(path, "A;\r\nB ('x");
  rlimit before{};
  getrlimit(RLIMIT_FSIZE, &before);
  const auto previousHandler = signal(SIGXFSZ, SIG_IGN);
  rlimit limited = before;
  limited.rlim_cur = 8;
  setrlimit(RLIMIT_FSIZE, &limited);

  EXPECT_THROW(CloseCutScript(path), Error);

  setrlimit(RLIMIT_FSIZE, &before);
  signal(SIGXFSZ, previousHandler);
  EXPECT_FALSE(ReadFile(path).ends_with(kEnd));
}

}  // namespace
}  // namespace ferrix::test
