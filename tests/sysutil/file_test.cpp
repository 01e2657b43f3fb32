#include "sysutil/file.h"

#include <cerrno>
#include <cstdio>
#include <filesystem>
#include <iterator>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "support/temp_folder.h"
#include "sysutil/path.h"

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
  // Windows refuses to open a folder at all: access denied.
  const int folderError = ReadWholeFile(folder.path(), bytes);
  EXPECT_TRUE(folderError == EISDIR || folderError == EACCES) << folderError;
}

TEST(File, OwnerOnlyFilesAndTheirCheck) {
  test::TempFolder folder;
  const std::string path = folder / "MarkJournal.dat";
  bool ownerOnly = false;
  EXPECT_EQ(IsOwnerOnly(path, ownerOnly), ENOENT);

  WriteFile(path, "old and longer");
  EXPECT_EQ(WriteOwnerOnlyFile(path, "new"), 0);
  EXPECT_EQ(ReadFile(path), "new");
  EXPECT_EQ(RemoveFile(path), 0);
  EXPECT_EQ(RemoveFile(path), ENOENT);

  ASSERT_EQ(WriteOwnerOnlyFile(path, "batch"), 0);
  EXPECT_EQ(IsOwnerOnly(path, ownerOnly), 0);
  EXPECT_TRUE(ownerOnly);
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

// The shop's folder may have a Korean name: every file call takes UTF-8
// names, the standard library's through PathFromUtf8.
TEST(File, FoldersAndFilesWithHangulNames) {
  test::TempFolder folder;
  const std::string shop = folder / "매장";
  ASSERT_TRUE(std::filesystem::create_directory(PathFromUtf8(shop)));
  const std::string path = shop + "/환경.ini";

  EXPECT_EQ(ReplaceFileAtomically(path, "[A]\r\n"), 0);
  EXPECT_EQ(ReplaceFileAtomically(path, "[B]\r\n"), 0);
  EXPECT_EQ(ReadFile(path), "[B]\r\n");
  {
    const Descriptor file(OpenForAppend, path);
    size_t written = 0;
    EXPECT_EQ(WriteAll(file.get(), "x=1\r\n", written), 0);
  }
  std::string bytes;
  EXPECT_EQ(ReadWholeFile(path, bytes), 0);
  EXPECT_EQ(bytes, "[B]\r\nx=1\r\n");
  EXPECT_EQ(FileSize(path), 10);
  std::FILE* stream = OpenStream(path, "rb");
  ASSERT_NE(stream, nullptr);
  std::fclose(stream);

  std::vector<std::string> names;
  for (const auto& entry : std::filesystem::directory_iterator(PathFromUtf8(shop))) {
    names.push_back(Utf8FromPath(entry.path().filename()));
  }
  EXPECT_EQ(names, std::vector<std::string>{"환경.ini"});
  EXPECT_EQ(Utf8FromPath(PathFromUtf8(path).parent_path().filename()), "매장");

  EXPECT_EQ(RemoveFile(path), 0);
  EXPECT_FALSE(std::filesystem::exists(PathFromUtf8(path)));
}

// A name that is not UTF-8 (a CP949 setting read as it stands) is no reason
// to throw: the file calls and the standard library's name the same file.
TEST(File, NameThatIsNotUtf8StillNamesOneFile) {
  test::TempFolder folder;
  const std::string path = folder / "\xB8\xC5\xC0\xE5.txt";

  std::filesystem::path name;
  ASSERT_NO_THROW(name = PathFromUtf8(path));
  EXPECT_EQ(WriteOwnerOnlyFile(path, "x"), 0);
  EXPECT_TRUE(std::filesystem::exists(name));
  std::string back;
  ASSERT_NO_THROW(back = Utf8FromPath(name));
  EXPECT_EQ(FileSize(back), 1);
  EXPECT_EQ(RemoveFile(path), 0);
  EXPECT_FALSE(std::filesystem::exists(name));
}

// The single-instance lock: a second holder, even in the same process, is
// turned away and the first one's line stays readable.
TEST(File, AProcessLockTurnsAwayASecondHolder) {
  test::TempFolder folder;
  const std::string path = folder / "잠금.lock";
  int error = 0;
  EXPECT_EQ(LockForProcessLife(path, "process 1\n", error), LockResult::kHeld);
  EXPECT_EQ(LockForProcessLife(path, "process 2\n", error), LockResult::kHeldElsewhere);
  EXPECT_EQ(ReadFile(path), "process 1\n");
  EXPECT_EQ(LockForProcessLife(folder / "missing/ferrix.lock", "", error), LockResult::kUnavailable);
  EXPECT_EQ(error, ENOENT);
}

}  // namespace
}  // namespace ferrix
