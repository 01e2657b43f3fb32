/*
 * Compares a script with its expected file in two passes, first as decoded lines for a readable
 * message and then as raw bytes, or overwrites the file when the environment asks for it.
 */
#include "support/golden_file.h"

#include <cstdio>
#include <cstdlib>
#include <string_view>
#include <vector>

#include <gtest/gtest.h>

#include "support/temp_folder.h"
#include "sysutil/text_codec.h"

namespace ferrix::test {
namespace {

std::vector<std::string> Lines(const std::string& text) {
  std::vector<std::string> lines;
  size_t start = 0;
  for (size_t end; (end = text.find("\r\n", start)) != std::string::npos; start = end + 2) {
    lines.push_back(text.substr(start, end - start));
  }
  // Text after the last line end is kept: "a\r\n" gives "a" and "", so a missing final line end
  // shows.
  lines.push_back(text.substr(start));
  return lines;
}

bool Rewriting() {
  const char* value = std::getenv("FERRIX_REWRITE_GOLDEN");
  return value && std::string_view(value) == "1";
}

}  // namespace

void ExpectGolden(const std::string& golden, const std::string& actual) {
  const std::string path = std::string(FERRIX_SOURCE_DIR) + "/tests/data/" + golden;
  if (Rewriting()) {
    WriteFile(path, actual);
    std::printf("rewrote %s\n", path.c_str());
    return;
  }
  const std::string expected = ReadFile(path);
  ASSERT_FALSE(expected.empty()) << golden;
  EXPECT_EQ(Lines(FromAnsi(actual)), Lines(FromAnsi(expected))) << golden;
  // EXPECT_TRUE keeps the raw bytes out of the failure message.
  EXPECT_TRUE(actual == expected) << golden << ": the bytes differ";
}

}  // namespace ferrix::test
