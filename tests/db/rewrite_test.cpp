/*
 * Pins down how RewriteJetSql turns Jet SQL text into SQL for SQLite: date literals, the &
 * operator, True and False, runs of minus signs, the function Left, and text comparisons that
 * ignore case. Whole outputs are compared, so the spacing of the input must survive as well.
 * Malformed dates must throw, and the contents of quotes and brackets must come through as they
 * were.
 */
#include <gtest/gtest.h>

#include "db/jet.h"
#include "log/log.h"

namespace ferrix {
namespace {

TEST(RewriteJetSql, TurnsTheJetDialectIntoSqlite) {
  struct Case {
    const char* jet;
    const char* sqlite;
  };
  // A chain of & becomes one JetConcat call with an argument for each operand, nested only where
  // the Jet text has parentheses. True becomes (-1) with its parentheses, since 1-True would
  // otherwise give 1--1 and lose the rest of the line to a comment. Left is quoted only where a
  // parenthesis follows, so Left Join stays a join.
  const Case cases[] = {
      {"SELECT * FROM Selling  Where rDate >= #2009-03-14#   And rDate <= #2009-3-4 19:05#",
       "SELECT * FROM Selling  Where rDate >= '2009-03-14'   And rDate <= '2009-03-04 19:05:00'"},
      {"SELECT '20' & Left([date],2) & '.' AS days",
       "SELECT JetConcat('20' COLLATE NOCASE , \"Left\"([date],2) , '.' COLLATE NOCASE) AS days"},
      // & binds more loosely than arithmetic, more tightly than comparisons.
      {"SELECT 'x' & 1+1, -a & b*2 FROM t",
       "SELECT JetConcat('x' COLLATE NOCASE , 1+1), JetConcat(-a , b*2) FROM t"},
      {"WHERE a & b = c & (d & e) AND Left(f & g, 2) & h <> ''",
       "WHERE JetConcat(a , b) = JetConcat(c , (JetConcat(d , e))) AND "
       "JetConcat(\"Left\"(JetConcat(f , g), 2) , h) <> '' COLLATE NOCASE"},
      {"WHERE is_service=True AND void = false OR x=TRUE",
       "WHERE is_service=(-1) AND void = (0) OR x=(-1)"},
      // Nothing may run into "--", the start of a comment in SQLite only.
      {"SELECT 1-True, 2 -TRUE*3, -False FROM t", "SELECT 1-(-1), 2 -(-1)*3, -(0) FROM t"},
      {"SELECT 1--1, 2---2, 6/-3 FROM t", "SELECT 1- -1, 2- - -2, 6/-3 FROM t"},
      {"SELECT TrueName, IsTrue, False_1 FROM t", "SELECT TrueName, IsTrue, False_1 FROM t"},
      {"FROM a Left Join b ON a.id = b.id", "FROM a Left Join b ON a.id = b.id"},
      {"SELECT left (x, 1), Mid(x, 2, 3)", "SELECT \"left\" (x, 1), Mid(x, 2, 3)"},
      {"WHERE n = 'a # b' AND m = 3 # 4", "WHERE n = 'a # b' COLLATE NOCASE AND m = 3 # 4"},
      // Jet compares texts ignoring case; dates keep the column's order for its index.
      {"Where Card_Kind = 'bc'", "Where Card_Kind = 'bc' COLLATE NOCASE"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(RewriteJetSql(c.jet), c.sqlite) << c.jet;
  }
}

// Jet refuses them; read as texts they would select a wrong range in silence.
TEST(RewriteJetSql, DateLiteralThatIsNoDateIsAnError) {
  // The last text has three # signs: the one before 4 is enough to make it fail, although m = 3 #
  // 4 alone passes unchanged in the test above.
  for (const char* sql :
       {"WHERE d = #20090314#", "WHERE d = #not a date#", "WHERE d >= #2009-02-30#",
        "WHERE d = #2009-03-14 25:00#", "WHERE m = 3 # 4 AND d = #2009-03-14#"}) {
    try {
      RewriteJetSql(sql);
      // Reached only when nothing was thrown; it records the failure without leaving the loop, so
      // the remaining texts are still tried.
      ADD_FAILURE() << sql;
    } catch (const Error& error) {
      EXPECT_EQ(error.code(), 3075) << sql;
      EXPECT_NE(std::string(error.what()).find("Syntax error in date"), std::string::npos);
    }
  }
}

TEST(RewriteJetSql, LeavesLiteralsAndNamesUntouched) {
  // Brackets and double quotes mark names, so [True] is a column and [Left](x) gets no further
  // quoting.
  const char* untouched[] = {
      "SELECT [a & b], [True], [Left](x) FROM t",
      "SELECT \"x & True\", \"say \"\"False\"\" & #1#\" FROM t",
  };
  for (const char* sql : untouched) {
    EXPECT_EQ(RewriteJetSql(sql), sql);
  }
  // The doubled quote does not end the literal, so COLLATE NOCASE comes once, after the real end.
  EXPECT_EQ(RewriteJetSql("WHERE Card_Kind = 'it''s & True #2009-01-01#'"),
            "WHERE Card_Kind = 'it''s & True #2009-01-01#' COLLATE NOCASE");
  // A literal that is never closed runs to the end of the text: its & and True stay as they are.
  EXPECT_EQ(RewriteJetSql("WHERE name = '미소 & 김밥' AND memo = 'unclosed & True"),
            "WHERE name = '미소 & 김밥' COLLATE NOCASE AND memo = 'unclosed & True COLLATE NOCASE");
}

}  // namespace
}  // namespace ferrix
