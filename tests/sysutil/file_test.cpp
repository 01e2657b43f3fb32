#include "sysutil/file.h"

#include <sys/stat.h>

#include <cerrno>
#include <filesystem>
#include <iterator>
#include <string>

#include <gtest/gtest.h>

#include "support/temp_folder.h"

namespace ferrix {
namespace {

using test::ReadFile;
using test::WriteFile;

// Opens for the lifetime of the object, as the callers do.
class Descriptor {
 public:
  Descriptor(int (*open)(const std::string&, int&), const std::string& path) {
    EXPECT_EQ(open(path, descriptor_), 0) << path;
  }
  ~Descriptor() { CloseFile(descriptor_); }
  int get() const { return descriptor_; }

 private:
  int descriptor_ = -1;
};

TEST(File, AppendOnlyFileGrowsAndIsCutBack) {
  test::TempFolder folder;
  const std::string path = folder / "script.txt";
  WriteFile(path, "one\r\n");
  {
    const Descriptor file(OpenForAppend, path);
    size_t written = 0;
    EXPECT_EQ(WriteAll(file.get(), "two\r\n", written), 0);
    EXPECT_EQ(written, 5u);
    EXPECT_EQ(SyncFile(file.get()), 0);
    EXPECT_EQ(FileSize(file.get()), 10);
    EXPECT_EQ(TruncateFile(file.get(), 5), 0);
  }
  EXPECT_EQ(ReadFile(path), "one\r\n");
  EXPECT_EQ(TruncateFile(folder / "missing.txt", 0), ENOENT);
  EXPECT_EQ(FileSize(folder / "missing.txt"), -1);
}

TEST(File, ReadsAndWritesAtAnOffsetWholeOrNotAtAll) {
  test::TempFolder folder;
  const std::string path = folder / "script.txt";
  WriteFile(path, "abcdef");
  const Descriptor file(OpenForUpdate, path);

  std::string bytes;
  EXPECT_EQ(ReadAt(file.get(), 2, 3, bytes), 0);
  EXPECT_EQ(bytes, "cde");
  EXPECT_NE(ReadAt(file.get(), 4, 3, bytes), 0) << "a short read is a failure";
  EXPECT_EQ(WriteAt(file.get(), 6, "gh"), 0);
  EXPECT_EQ(ReadFile(path), "abcdefgh");

  int missing = -1;
  EXPECT_EQ(OpenForUpdate(folder / "missing.txt", missing), ENOENT);
}

TEST(File, WholeFileReadTellsAMissingFileFromAnUnreadableOne) {
  test::TempFolder folder;
  std::string bytes;
  WriteFile(folder / "a.ini", std::string("x\0y", 3));
  EXPECT_EQ(ReadWholeFile(folder / "a.ini", bytes), 0);
  EXPECT_EQ(bytes, std::string("x\0y", 3));
  EXPECT_EQ(ReadWholeFile(folder / "missing.ini", bytes), ENOENT);
  EXPECT_EQ(ReadWholeFile(folder.path(), bytes), EISDIR);
}

TEST(File, OwnerOnlyFilesAndTheirCheck) {
  test::TempFolder folder;
  const std::string path = folder / "MarkJournal.dat";
  bool ownerOnly = false;
  EXPECT_EQ(IsOwnerOnly(path, ownerOnly), ENOENT);

  WriteFile(path, "old and longer");
  chmod(path.c_str(), 0600);
  EXPECT_EQ(WriteOwnerOnlyFile(path, "new"), 0);
  EXPECT_EQ(ReadFile(path), "new");
  EXPECT_EQ(IsOwnerOnly(path, ownerOnly), 0);
  EXPECT_TRUE(ownerOnly);

  chmod(path.c_str(), 0604);
  EXPECT_EQ(IsOwnerOnly(path, ownerOnly), 0);
  EXPECT_FALSE(ownerOnly);

  EXPECT_EQ(RemoveFile(path), 0);
  EXPECT_EQ(RemoveFile(path), ENOENT);
}

TEST(File, ANewOwnerOnlyFileIsReadableByItsOwnerAlone) {
  test::TempFolder folder;
  const std::string path = folder / "MarkJournal.dat";
  ASSERT_EQ(WriteOwnerOnlyFile(path, "batch"), 0);
  struct stat status {};
  ASSERT_EQ(stat(path.c_str(), &status), 0);
  EXPECT_EQ(status.st_mode & 0777, 0600u);
}

TEST(File, AtomicReplaceLeavesOnlyTheFile) {
  test::TempFolder folder;
  EXPECT_EQ(ReplaceFileAtomically(folder / "missing/config.ini", "x"), ENOENT);
  EXPECT_EQ(ReplaceFileAtomically(folder / "config.ini", "[A]\r\n"), 0);
  EXPECT_EQ(ReadFile(folder / "config.ini"), "[A]\r\n");
  EXPECT_EQ(std::distance(std::filesystem::directory_iterator(folder.path()),
                          std::filesystem::directory_iterator()),
            1)
      << "no temporary file is left behind";
}

}  // namespace
}  // namespace ferrix
