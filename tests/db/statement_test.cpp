// The writers' statements of the database layer, against a real SQLite file:
// what a prepared statement changes, what a savepoint keeps or undoes, and
// the strict conversions.
#include "db/statement.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <memory>

#include "db/checked.h"
#include "raised_code.h"
#include "support/sqlite_file.h"
#include "support/temp_folder.h"

namespace ferrix {
namespace {

using test::RaisedCode;

class StatementTest : public ::testing::Test {
 protected:
  StatementTest() {
    shop_.Execute(
        "CREATE TABLE Selling (s_ID INTEGER PRIMARY KEY, Price INTEGER, c_upload INTEGER);"
        "INSERT INTO Selling VALUES (1, 100, 0), (2, 200, 0), (3, 300, -1)");
    EXPECT_TRUE(JetOpenDB(database_, path_, ""));
  }

  // The rows still waiting to be sent, as their ids.
  std::vector<std::string> Unsent() const {
    return shop_.Rows("SELECT s_ID FROM Selling WHERE c_upload = 0 ORDER BY s_ID");
  }

  test::TempFolder folder_;
  const std::string path_ = folder_ / "data.mdb";
  test::SqliteFile shop_{path_};
  std::unique_ptr<Database> database_;
};

TEST_F(StatementTest, RunCountsTheRowsItChangedAndRunsAgainWithOtherValues) {
  PreparedStatement mark(*database_, "UPDATE Selling SET c_upload = -1 WHERE c_upload = ?");
  EXPECT_EQ(mark.Run({Value(0)}), 2);
  EXPECT_EQ(mark.Run({Value(0)}), 0);  // a guard that no longer holds changes nothing
  EXPECT_TRUE(Unsent().empty());

  PreparedStatement read(*database_, "SELECT Price, c_upload FROM Selling WHERE s_ID = ?");
  read.Bind(1, Value(2));
  ASSERT_TRUE(read.Step());
  EXPECT_EQ(read.Row(), (std::vector<Value>{Value(200), Value(-1)}));
  EXPECT_FALSE(read.Step());
  // The engine's own error, when it is prepared or at the latest when it runs.
  EXPECT_EQ(RaisedCode([&] { PreparedStatement(*database_, "UPDATE Nothing SET a = 1").Run({}); }),
            1);
}

TEST_F(StatementTest, SavepointKeepsOrUndoesWhatRanWhileItWasHeld) {
  EXPECT_FALSE(database_->InTransaction());
  database_->BeginTrans();
  EXPECT_TRUE(database_->InTransaction());
  PreparedStatement mark(*database_, "UPDATE Selling SET c_upload = -1 WHERE s_ID = ?");
  {
    Savepoint kept(*database_, "mark_row");
    mark.Run({Value(1)});
    kept.Release();
  }
  {
    Savepoint undone(*database_, "mark_row");
    mark.Run({Value(2)});
    undone.RollBack();
  }
  {
    Savepoint left(*database_, "mark_row");  // goes while held: undone too
    mark.Run({Value(2)});
  }
  EXPECT_TRUE(database_->InTransaction());
  database_->CommitTrans();
  EXPECT_FALSE(database_->InTransaction());
  EXPECT_EQ(Unsent(), std::vector<std::string>{"2"});
}

TEST_F(StatementTest, FileNameIsThePathOfTheOpenFile) {
  EXPECT_TRUE(std::filesystem::equivalent(database_->FileName(), path_));
  database_->Close();
  EXPECT_EQ(RaisedCode([&] { database_->FileName(); }), engine::kObjectInvalid);
}

TEST(CheckedConversion, RaisesWhereTheLenientOnesWouldGoOn) {
  EXPECT_EQ(CheckedLong(-2147483648LL), INT32_MIN);
  EXPECT_EQ(RaisedCode([] { CheckedLong(2147483648LL); }), kOverflow);
  EXPECT_EQ(CheckedInteger(Value(-2.5)), -2);  // halves to even
  EXPECT_EQ(CheckedInteger(Value("32767")), 32767);
  EXPECT_EQ(RaisedCode([] { CheckedInteger(Value(32767.5)); }), kOverflow);
  EXPECT_EQ(RaisedCode([] { CheckedInteger(Value()); }), kInvalidUseOfNull);
  EXPECT_EQ(DateOf(Value("2009-03-14 10:20:00")), DateTime::FromParts(2009, 3, 14, 10, 20));
  EXPECT_EQ(RaisedCode([] { DateOf(Value()); }), kInvalidUseOfNull);
  EXPECT_EQ(RaisedCode([] { DateOf(Value("next week")); }), kTypeMismatch);
}

}  // namespace
}  // namespace ferrix
