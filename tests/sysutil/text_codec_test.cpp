#include "sysutil/text_codec.h"

#include <gtest/gtest.h>

namespace ferrix {
namespace {

TEST(TextCodec, HangulRoundTripsThroughCp949) {
  const std::string text = "경영자 상호 ABC";
  const std::string bytes = ToAnsi(text);

  EXPECT_EQ(bytes, "\xB0\xE6\xBF\xB5\xC0\xDA \xBB\xF3\xC8\xA3 ABC");
  EXPECT_EQ(FromAnsi(bytes), text);
}

TEST(TextCodec, CharactersWithoutCp949FormBecomeQuestionMarks) {
  EXPECT_EQ(ToAnsi("a\U0001F600b\u0E01c"), "a?b?c");
}

TEST(TextCodec, BrokenUtf8BecomesQuestionMarksWhereverItStands) {
  const struct {
    std::string utf8;
    std::string cp949;
  } cases[] = {
      {"a\xE0"
       "b",
       "a?b"},
      {"\xF0\x9F\x98x", "??x"},
      {"a\xEA", "a?"},
      {"\x80\xB0\xE6", "??"},
      {"경\xE0경 경", "\xB0\xE6?\xB0\xE6 \xB0\xE6"},
  };
  for (const auto& c : cases) EXPECT_EQ(ToAnsi(c.utf8), c.cp949) << c.utf8;
}

TEST(TextCodec, InvalidCp949BytesDecodeToQuestionMarks) {
  EXPECT_EQ(FromAnsi("a\xFF"
                     "b"),
            "a?b");
  EXPECT_EQ(FromAnsi("\xB0\xE6\xB0"), "경?") << "a lead byte cut off at the end";
  EXPECT_EQ(FromAnsi(std::string("x\0y", 3)), std::string("x\0y", 3));
}

}  // namespace
}  // namespace ferrix
