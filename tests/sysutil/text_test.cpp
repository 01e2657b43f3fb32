#include "sysutil/text.h"

#include <string>

#include <gtest/gtest.h>

namespace ferrix {
namespace {

TEST(Text, LetterCaseIsAsciiOnly) {
  EXPECT_EQ(LowerCase("GZIP.Exe 경영자"), "gzip.exe 경영자");
  EXPECT_TRUE(EqualsNoCase("DateTime", "DATETIME"));
  EXPECT_TRUE(EqualsNoCase("", ""));
  EXPECT_FALSE(EqualsNoCase("DATE", "DATETIME")) << "a prefix is no match";
  EXPECT_FALSE(EqualsNoCase("상호", "상효"));
}

struct Utf8Case {
  std::string text;
  size_t characters;
  size_t count;         // characters asked for
  size_t prefixLength;  // bytes they take
};

TEST(Text, Utf8WalkersCountCharactersNotBytes) {
  const Utf8Case cases[] = {
      {"", 0, 3, 0},
      {"abc", 3, 2, 2},
      {"가나다", 3, 2, 6},
      {"a가\U0001F600b", 4, 3, 8},
      {"가나", 2, 5, 6},  // more asked than there are: all of it
  };
  for (const Utf8Case& c : cases) {
    EXPECT_EQ(Utf8CharacterCount(c.text), c.characters) << c.text;
    EXPECT_EQ(Utf8PrefixLength(c.text, c.count), c.prefixLength) << c.text;
  }
}

}  // namespace
}  // namespace ferrix
