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

TEST(TextCodec, InvalidCp949BytesDecodeToQuestionMarks) {
  EXPECT_EQ(FromAnsi("a\xFF"
                     "b"),
            "a?b");
  EXPECT_EQ(FromAnsi("\xB0\xE6\xB0"), "경?") << "a lead byte cut off at the end";
  EXPECT_EQ(FromAnsi(std::string("x\0y", 3)), std::string("x\0y", 3));
}

}  // namespace
}  // namespace ferrix
