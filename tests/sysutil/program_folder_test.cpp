#include "sysutil/program_folder.h"

#include <filesystem>

#include <gtest/gtest.h>

#include "sysutil/path.h"

namespace ferrix {
namespace {

TEST(ProgramFolder, IsTheFolderOfTheRunningExecutable) {
  const std::string folder = ExecutableFolder();
  EXPECT_TRUE(std::filesystem::is_regular_file(PathFromUtf8(folder) / FERRIX_TEST_EXE_NAME)) << folder;
  EXPECT_FALSE(folder.ends_with("/") || folder.ends_with("\\")) << folder;
}

}  // namespace
}  // namespace ferrix
