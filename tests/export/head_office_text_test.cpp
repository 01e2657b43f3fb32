/*
 * Checks that SqlStr turns null, text, numbers and dates into text that fits inside a quoted SQL
 * string, without adding the quotes.
 */
#include "export/head_office_text.h"

#include <gtest/gtest.h>

namespace ferrix {
namespace {

TEST(SqlStr, EscapesApostrophesAndBackslashes) {
  EXPECT_EQ(SqlStr(Value()), "");
  EXPECT_EQ(SqlStr(Value("")), "");
  EXPECT_EQ(SqlStr(Value("O'Brien's")), "O\\'Brien\\'s");
  EXPECT_EQ(SqlStr(Value("C:\\")), "C:\\\\");
  EXPECT_EQ(SqlStr(Value("\\'")), "\\\\\\'");
  EXPECT_EQ(SqlStr(Value("상호")), "상호");
  EXPECT_EQ(SqlStr(Value("one\r\ntwo")), "one\\r\\ntwo");
  // The length is needed, because a string built from the literal alone would end at the zero
  // byte.
  EXPECT_EQ(SqlStr(Value(std::string("a\0b", 3))), "a\\0b");
  EXPECT_EQ(SqlStr(Value("a\032b")), "a\\Zb");  // Ctrl-Z, an end of file to some readers
  EXPECT_EQ(SqlStr(Value(int64_t{12})), "12");
  EXPECT_EQ(SqlStr(Value(DateTime::FromParts(2009, 3, 14))), "2009-03-14");
}

}  // namespace
}  // namespace ferrix
