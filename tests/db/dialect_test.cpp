// Queries in the Jet dialect keep Jet's meaning on a shop file: each case
// holds rows on which SQLite's own reading of the text gives another result.
#include <gtest/gtest.h>

#include <initializer_list>
#include <memory>
#include <string>

#include "db/jet.h"
#include "log/log.h"
#include "support/sqlite_file.h"
#include "support/temp_folder.h"
#include "support/test_backend.h"

namespace ferrix {
namespace {

class JetDialect : public ::testing::Test {
 protected:
  JetDialect() {
    ConfigureDebugLog(folder_.path(), 0);
    Execute(
        "CREATE TABLE Credit_code (Card_Kind TEXT PRIMARY KEY, Rate REAL);"
        "INSERT INTO Credit_code VALUES ('BC', 3.0), ('Lotte''s', 2.0), ('신한', 3.5);"
        "CREATE TABLE Selling (S_ID INTEGER PRIMARY KEY, rDate DATE, Price INTEGER);"
        "INSERT INTO Selling VALUES (1, '2009-03-13', 100), (2, '2009-03-14', 200),"
        "(3, '2009-03-15', 300);");
  }
  ~JetDialect() override { ConfigureDebugLog("", 0); }

  void Execute(const std::string& sql) { test::SqliteFile(path_).Execute(sql); }

  // The query opened through the database layer; null when it failed.
  std::unique_ptr<Recordset> Query(const std::string& sql) {
    database_.reset();
    std::unique_ptr<Recordset> rows;
    if (!JetOpenDB(database_, path_, "") ||
        !JetOpenRST(database_.get(), rows, sql, dbOpenDynaset)) {
      return nullptr;
    }
    return rows;
  }

  int64_t Count(const std::string& sql) {
    auto rows = Query(sql);
    return rows ? rows->RecordCount() : -1;
  }

  struct CountCase {
    const char* sql;
    int64_t rows;
  };
  void ExpectCounts(std::initializer_list<CountCase> cases) {
    for (const CountCase& c : cases) EXPECT_EQ(Count(c.sql), c.rows) << c.sql;
  }

  test::TempFolder folder_;
  const std::string path_ = folder_ / "config.mdb";
  std::unique_ptr<Database> database_;
};

TEST_F(JetDialect, TextComparisonsIgnoreLetterCase) {
  ExpectCounts({
      {"SELECT * From Credit_code Where Card_Kind = 'bc'", 1},
      {"SELECT * From Credit_code Where Card_Kind = 'LOTTE''S'", 1},
      {"SELECT * From Credit_code Where 'Bc' = Card_Kind", 1},
      {"SELECT * From Credit_code Where Card_Kind <> 'bC'", 2},
      {"SELECT * From Credit_code Where Card_Kind > 'b' And Card_Kind < 'c'", 1},
      {"SELECT * From Credit_code Where Card_Kind = '신한'", 1},
      {"SELECT * From Credit_code Where Card_Kind = 'B'", 0},
  });
}

// With "--" read as a comment, the rest of the query would silently go.
TEST_F(JetDialect, TrueAndFalseStandAnywhereInAnExpression) {
  ExpectCounts({
      {"SELECT * From Credit_code Where Rate > 1-True", 2},
      {"SELECT * From Credit_code Where Rate = 4-True And Card_Kind = 'BC'", 0},
      {"SELECT * From Credit_code Where Rate > 1--1 Or Card_Kind = 'BC'", 2},
      {"SELECT * From Credit_code Where Rate > 3 And True", 1},
      {"SELECT * From Credit_code Where Rate*False-False = 0", 3},
  });
}

TEST_F(JetDialect, ConcatenationKeepsJetsPrecedenceAndNulls) {
  struct Case {
    const char* expression;
    Value value;
  };
  for (const Case& c : {Case{"'x' & 1+1", Value("x2")}, Case{"'x' & 2*3-1 & 'y'", Value("x5y")},
                        Case{"Null & 'a' & Null", Value("a")}, Case{"Null & Null", Value()},
                        Case{"'a' & 'b' = 'AB'", Value(int64_t{1})}}) {
    auto rows = Query(std::string("SELECT ") + c.expression + " AS v FROM Selling WHERE S_ID = 1");
    ASSERT_NE(rows, nullptr) << c.expression;
    EXPECT_EQ(rows->Field("v"), c.value) << c.expression;
  }
}

// Compared as a text, #20090314# would select no day at all.
TEST_F(JetDialect, DateLiteralThatCannotBeReadIsAnError) {
  EXPECT_EQ(Count("SELECT * FROM Selling WHERE rDate >= #2009-03-14#"), 2);
  EXPECT_EQ(Count("SELECT * FROM Selling WHERE rDate >= #20090314#"), -1);
  EXPECT_EQ(Count("SELECT * FROM Selling WHERE rDate = #2009-3-14#"), 1);
}

// The conversions read these as the day; the filters must find them too,
// whether the dates are checked row by row or, with an index, by value.
class DatesInAnotherForm : public JetDialect, public ::testing::WithParamInterface<bool> {};

TEST_P(DatesInAnotherForm, StillMatchTheirDay) {
  FERRIX_SQLITE_ONLY("Jet keeps dates as dates: texts in other forms are an SQLite file's own");

  if (GetParam()) Execute("CREATE INDEX Selling_rDate ON Selling (rDate)");
  Execute(
      "INSERT INTO Selling VALUES (4, '2009-3-14', 400), (5, '2009-03-14 00:00:00', 500),"
      "(6, '2009-03-14T0:00', 600), (7, '2009-03-14 15:00', 700), (8, 'soon', 800)");
  const std::string day = "SELECT * FROM Selling WHERE rDate = #2009-03-14#";
  EXPECT_EQ(Count(day), 4);
  EXPECT_EQ(Count("SELECT * FROM Selling WHERE rDate >= #2009-3-14# And rDate < #2009-03-15#"), 5);
  auto days = Query("SELECT rDate, Sum(Price) AS total FROM Selling GROUP BY rDate ORDER BY rDate");
  ASSERT_NE(days, nullptr);
  days->MoveNext();
  EXPECT_EQ(days->Field("total"), Value(int64_t{1700}));  // bills 2, 4, 5 and 6 together
  auto odd = Query("SELECT rDate FROM Selling WHERE S_ID >= 7 ORDER BY S_ID");
  ASSERT_NE(odd, nullptr);
  EXPECT_EQ(odd->Field("rDate"), Value(DateTime::FromParts(2009, 3, 14, 15, 0)));
  odd->MoveNext();
  EXPECT_EQ(odd->Field("rDate"), Value("soon"));

  // A row written after the file was last opened is found as well.
  Execute("INSERT INTO Selling VALUES (9, '2009-03-14 0:0:0', 900)");
  EXPECT_EQ(Count(day), 5);
}

INSTANTIATE_TEST_SUITE_P(RowByRowOrByIndex, DatesInAnotherForm, ::testing::Bool());

// A large table is read a window of 20,000 rows at a time (here rowids up to
// 20004, up to 40004, and the rest): the dates in another form are found in
// every window, on both sides of its edges and at the far ends of the rowids.
TEST_F(JetDialect, DatesInAnotherFormInEveryWindowOfALargeTable) {
  FERRIX_SQLITE_ONLY("Jet keeps dates as dates: texts in other forms are an SQLite file's own");

  Execute(
      "WITH RECURSIVE n(i) AS (SELECT 10 UNION ALL SELECT i + 1 FROM n WHERE i < 45000)"
      " INSERT INTO Selling SELECT i, '2009-03-16', 1 FROM n;"
      "UPDATE Selling SET rDate = '2009-3-14' WHERE S_ID IN (10, 20004, 20005, 40004, 40005, "
      "45000);"
      "INSERT INTO Selling VALUES (-9223372036854775808, '2009-3-14', 1),"
      " (-5, '2009-03-14 00:00:00', 1), (9223372036854775807, '2009-3-14', 1)");
  EXPECT_EQ(Count("SELECT * FROM Selling WHERE rDate = #2009-03-14#"), 10);
}

}  // namespace
}  // namespace ferrix
