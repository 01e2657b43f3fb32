// File modes, which only POSIX has.
#include <sys/stat.h>

#include <cerrno>
#include <string>

#include <gtest/gtest.h>

#include "support/temp_folder.h"
#include "sysutil/file.h"

namespace ferrix {
namespace {

using test::WriteFile;

TEST(FileModes, OwnerOnlyCheckReadsTheMode) {
  test::TempFolder folder;
  const std::string path = folder / "MarkJournal.dat";
  bool ownerOnly = false;
  WriteFile(path, "old and longer");
  chmod(path.c_str(), 0600);
  EXPECT_EQ(IsOwnerOnly(path, ownerOnly), 0);
  EXPECT_TRUE(ownerOnly);

  chmod(path.c_str(), 0604);
  EXPECT_EQ(IsOwnerOnly(path, ownerOnly), 0);
  EXPECT_FALSE(ownerOnly);
}

TEST(FileModes, ANewOwnerOnlyFileIsReadableByItsOwnerAlone) {
  test::TempFolder folder;
  const std::string path = folder / "MarkJournal.dat";
  ASSERT_EQ(WriteOwnerOnlyFile(path, "batch"), 0);
  struct stat status {};
  ASSERT_EQ(stat(path.c_str(), &status), 0);
  EXPECT_EQ(status.st_mode & 0777, 0600u);
}

}  // namespace
}  // namespace ferrix
