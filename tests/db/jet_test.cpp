#include "db/jet.h"

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <functional>
#include <future>
#include <thread>

#include "db/convert.h"
#include "db/statement.h"
#include "log/log.h"
#include "raised_code.h"
#include "support/sqlite_file.h"
#include "support/temp_folder.h"
#include "support/test_backend.h"
#include "sysutil/text_codec.h"

namespace ferrix {
namespace {

using test::RaisedCode;

class JetTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ConfigureDebugLog(folder_.path(), 4);
    shop_.Execute(
        "CREATE TABLE Selling (s_ID INTEGER PRIMARY KEY, rDate DATE, time_modified "
        "DATETIME, time_in TIME, odd_date DATE, Name TEXT, Price INTEGER, rate REAL, "
        "c_upload INTEGER, cc_upload INTEGER);"
        "CREATE INDEX selling_upload ON Selling (c_upload);"
        "CREATE VIEW qrySelling AS SELECT rDate AS day, Price, rDate || '' AS plain "
        "FROM Selling;"
        "CREATE TABLE employee_item_deleted (EI_ID INTEGER);");
  }
  void TearDown() override { ConfigureDebugLog("", 0); }

  // Sales 1..6 on three days, out of id order; 3 and 6 already uploaded.
  void AddSales() {
    shop_.Execute(
        "INSERT INTO Selling (s_ID, rDate, Price, c_upload, cc_upload) VALUES "
        "(1, '2009-03-15', 100, NULL, -1), (2, '2009-03-14', 200, 0, 0),"
        "(3, '2009-03-14', 300, -1, 0), (4, '2009-03-13', 400, NULL, NULL),"
        "(5, '2009-03-15', 500, 0, 0), (6, '2009-03-13', 600, -1, 0)");
  }

  // A function that returns a value cannot use ASSERT, so a failed open is reported here and the
  // test goes on with a null pointer.
  std::unique_ptr<Database> OpenShop() {
    std::unique_ptr<Database> database;
    EXPECT_TRUE(JetOpenDB(database, path_, ""));
    return database;
  }

  // Opens a dynaset, the kind whose rows can be edited. As in OpenShop, a failure is reported and
  // null comes back.
  std::unique_ptr<Recordset> Query(Database* database, const std::string& sql) {
    std::unique_ptr<Recordset> recordset;
    EXPECT_TRUE(JetOpenRST(database, recordset, sql, dbOpenDynaset)) << sql;
    return recordset;
  }

  // Lines of the daily log without their time stamps.
  std::vector<std::string> LogLines() {
    // The log is written in the ANSI code page and is decoded here, so that Hangul messages
    // compare equal to the literals in the tests.
    const std::string text = FromAnsi(test::ReadFile(DefaultLogPath()));
    std::vector<std::string> lines;
    for (size_t start = 0; start < text.size();) {
      const size_t end = text.find("\r\n", start);
      // The stamp takes 14 characters: twelve for the time and two for the brackets. This counts
      // on each line having a stamp and ending in CR LF.
      lines.push_back(text.substr(start + 14, end - start - 14));  // "[hh:nn:ss.mmm]"
      start = end + 2;
    }
    return lines;
  }

  // The order of these three members matters: the path needs the folder and the connection needs
  // the path. They are destroyed the other way round, so the file is closed before its folder
  // goes.
  test::TempFolder folder_;
  const std::string path_ = folder_ / "data.mdb";
  test::SqliteFile shop_{path_};  // a connection of its own, as the point-of-sale program has one
};

// Takes NULL as well as 0 for not uploaded; with the rows of AddSales it selects 4, 2, 1, 5.
const char kPending[] =
    "SELECT * FROM Selling WHERE (c_upload = 0 Or c_upload is null) Order By rDate, s_ID";

TEST_F(JetTest, MissingFileIsReportedWithoutOpening) {
  // A genuine database with a table in it, so only its name with the leading dot can be the reason
  // for the refusal.
  test::SqliteFile hidden(folder_ / ".data.mdb");
  hidden.Execute("CREATE TABLE t (x)");
  // A missing file, a folder and a hidden file are all refused with the same message, before the
  // engine is asked.
  const std::string paths[] = {folder_ / "none.mdb", folder_.path(), folder_ / ".data.mdb"};
  std::vector<std::string> expected;
  for (const std::string& path : paths) {
    std::unique_ptr<Database> database;
    EXPECT_FALSE(JetOpenDB(database, path, "")) << path;
    EXPECT_EQ(database, nullptr);
    expected.push_back("E))JetOpenDB[0/]" + path + " 파일을 열 수 없어 Open Function 종료......");
  }
  EXPECT_EQ(LogLines(), expected);
}

// A driver that cannot be had is ODBC's connection failure, in the run log
// too; the file goes through ODBC only by its own name, the others stay with
// the backend their header picks.
TEST_F(JetTest, FileSentThroughAMissingOdbcDriverIsTheConnectionFailure) {
  const std::string path = folder_ / "data.mdb";
  test::SqliteFile(path).Execute("CREATE TABLE t (a INTEGER)");
  SetOdbcConnection("DATA.MDB", "Driver=No Such Driver;Database={path}");
  std::unique_ptr<Database> database;
  EXPECT_FALSE(JetOpenDB(database, path, folder_ / "run.log"));
  SetOdbcConnection("data.mdb", "");
  ASSERT_EQ(LogLines().size(), 1u);
  EXPECT_TRUE(LogLines()[0].starts_with("E)JetOpenDB[0]" + path + ": (3151) ")) << LogLines()[0];
  EXPECT_NE(LogLines()[0].find("No Such Driver"), std::string::npos) << LogLines()[0];
  EXPECT_NE(FromAnsi(test::ReadFile(folder_ / "run.log")).find("(3151)"), std::string::npos);

  EXPECT_TRUE(JetOpenDB(database, path, ""));
}

// A folder named to end the path's attribute and add one of its own does not
// open another database through ODBC: unquoted, ".../x;Timeout=1/data.mdb"
// would open the file x.
TEST_F(JetTest, PathCannotAddAttributesToAConnectionString) {
  test::SqliteFile(folder_ / "x").Execute("CREATE TABLE decoy (a INTEGER)");
  const std::string shop = folder_ / "x;Timeout=1";
  std::filesystem::create_directories(std::filesystem::path(shop));
  test::SqliteFile(shop + "/data.mdb").Execute("CREATE TABLE t (a INTEGER)");
  SetOdbcConnection("data.mdb", "Driver=SQLite3;Database={path}");
  std::unique_ptr<Database> database;
  const bool opened = JetOpenDB(database, shop + "/data.mdb", "");
  SetOdbcConnection("data.mdb", "");
  std::unique_ptr<Recordset> rows;
  EXPECT_FALSE(opened && JetOpenRST(database.get(), rows, "decoy", dbOpenSnapshot));
}

// SQLite opens a file without reading it and notices a wrong header only at the first access.
// JetOpenDB therefore has to read from the file to fail here and not at the first query.
TEST_F(JetTest, FileThatIsNoDatabaseGivesTheEngineError) {
  const std::string path = folder_ / "config.mdb";
  test::WriteFile(path, std::string(4096, 'x'));
  std::unique_ptr<Database> database;
  EXPECT_FALSE(JetOpenDB(database, path, ""));
  EXPECT_EQ(database, nullptr);
  EXPECT_EQ(LogLines(),
            std::vector<std::string>{"E)JetOpenDB[0]" + path + ": (26) file is not a database"});
}

TEST_F(JetTest, OpenFailureQuotesTheWholeSqlAndKeepsTheRecordset) {
  auto database = OpenShop();
  auto previous = Query(database.get(), "SELECT * FROM Selling");
  // The address is kept to show that a failed open leaves the caller's recordset in place, neither
  // cleared nor replaced.
  Recordset* const kept = previous.get();
  const std::string broken =
      "SELECT * FROM Selling WHERE (c_upload = 0 Or c_upload is null) Order By rDate,, s_ID";
  EXPECT_FALSE(JetOpenRST(database.get(), previous, broken, dbOpenDynaset));
  EXPECT_EQ(previous.get(), kept);
  EXPECT_FALSE(JetOpenRST(database.get(), previous, "SELECT * FROM nowhere", dbOpenDynaset));
  std::unique_ptr<Recordset> none;
  // A null database is answered like any failed open, with false and a log line, here with code
  // 91.
  EXPECT_FALSE(JetOpenRST(nullptr, none, "SELECT 1", dbOpenDynaset));

  const std::vector<std::string> lines = LogLines();
  // One line for each of the three failures, in order. The size is asserted first because the
  // lines are then read by index.
  ASSERT_EQ(lines.size(), 3u);
  EXPECT_EQ(lines[0], "E)JetOpenRST[0]" + broken + ": (1) near \",\": syntax error");
  EXPECT_EQ(lines[1], "E)JetOpenRST[0]SELECT * FROM nowhere: (1) no such table: nowhere");
  EXPECT_EQ(lines[2],
            "E)JetOpenRST[0]SELECT 1: (91) Object variable or With block variable not set");
}

TEST_F(JetTest, EmptyResultOpensWithCountZeroAndNoCurrentRow) {
  AddSales();
  auto database = OpenShop();
  // A table, whose rows can be edited, and a view, which is read-only, must behave alike when
  // nothing matches.
  for (const char* sql : {"SELECT * FROM Selling WHERE rDate = #2001-01-01#",
                          "SELECT * FROM qrySelling WHERE day = #2001-01-01#"}) {
    auto recordset = Query(database.get(), sql);
    ASSERT_NE(recordset, nullptr);
    EXPECT_EQ(recordset->RecordCount(), 0) << sql;
    EXPECT_TRUE(recordset->Eof());
    // Moving in an empty recordset raises an error, so callers have to ask Eof or RecordCount
    // first.
    EXPECT_EQ(RaisedCode([&] { recordset->MoveFirst(); }), kNoCurrentRecord);
    EXPECT_EQ(RaisedCode([&] { recordset->Field("Price"); }), kNoCurrentRecord);
  }
  EXPECT_TRUE(LogLines().empty()) << "successful calls log nothing";
}

TEST_F(JetTest, ValuesComeBackTypedAndDateColumnsAsDates) {
  shop_.Execute(
      "INSERT INTO Selling (s_ID, rDate, time_modified, time_in, odd_date, "
      "Name, Price, rate) VALUES (7, '2009-03-14', '2009-03-14 19:05:09', "
      "'07:05:00', 'not a date', '김밥', NULL, 2.5)");
  auto database = OpenShop();
  auto sale = Query(database.get(), "SELECT *, rDate AS day FROM Selling");
  ASSERT_EQ(sale->RecordCount(), 1);
  EXPECT_EQ(sale->Field("S_id"), Value(int64_t{7}));
  EXPECT_EQ(sale->Field("rdate"), Value(DateTime::FromParts(2009, 3, 14)));
  EXPECT_EQ(sale->Field("time_modified"), Value(DateTime::FromParts(2009, 3, 14, 19, 5, 9)));
  EXPECT_EQ(sale->Field("time_in"), Value(DateTime{0, 7 * 3600 + 5 * 60}));
  EXPECT_EQ(sale->Field("odd_date"), Value("not a date"));
  EXPECT_EQ(sale->Field("NAME"), Value("김밥"));
  EXPECT_EQ(sale->Field("Price"), Value());
  EXPECT_EQ(sale->Field("rate"), Value(2.5));
  EXPECT_EQ(sale->Field("day"), Value(DateTime::FromParts(2009, 3, 14)));
  EXPECT_EQ(RaisedCode([&] { sale->Field("nope"); }), kItemNotFound);

  auto view = Query(database.get(), "SELECT * FROM qrySelling");
  EXPECT_EQ(view->Field("day"), Value(DateTime::FromParts(2009, 3, 14)));
  EXPECT_EQ(view->Field("plain"), Value("2009-03-14")) << "an expression has no declared type";
}

// Field names are remembered by where their text lies: a name rewritten in
// the same buffer, or spelt in other letter case, must still find its own
// column, on every recordset that shares the query.
TEST_F(JetTest, FieldNamesFindTheirColumnWhateverTheirBuffer) {
  AddSales();
  auto database = OpenShop();
  // The query is opened again with the same text, so later recordsets meet whatever the first one
  // remembered about names.
  for (int opening = 0; opening < 3; ++opening) {
    auto sale = Query(database.get(), "SELECT * FROM Selling WHERE s_ID = 2");
    std::string name = "Price";
    EXPECT_EQ(sale->Field(name), Value(int64_t{200}));
    name = "rDATE";  // the same buffer, another column
    EXPECT_EQ(sale->Field(name), Value(DateTime::FromParts(2009, 3, 14)));
    name = "price";
    EXPECT_EQ(sale->Field(name), Value(int64_t{200}));
    // Begins with the letters of Price and has one more, so a comparison that stops at the shorter
    // name would wrongly find the column.
    name = "pricE_";
    EXPECT_EQ(RaisedCode([&] { sale->Field(name); }), kItemNotFound);
    EXPECT_EQ(sale->Field("S_ID"), Value(int64_t{2}));
  }
}

TEST_F(JetTest, PendingRowsAreEachVisitedOnceWhileMarked) {
  AddSales();
  auto database = OpenShop();
  auto sales = Query(database.get(), kPending);
  ASSERT_EQ(sales->RecordCount(), 4);
  std::vector<int32_t> visited;
  sales->MoveFirst();
  for (int64_t i = 0; i < sales->RecordCount(); ++i) {
    visited.push_back(ToLng(sales->Field("s_ID")));
    sales->Edit();
    sales->SetField("c_upload", Value(true));
    sales->SetField("CC_UPLOAD", Value(0));
    sales->Update();
    EXPECT_EQ(sales->Field("c_upload"), Value(int64_t{-1})) << "the row reads back as written";
    sales->MoveNext();
  }
  EXPECT_TRUE(sales->Eof());
  EXPECT_EQ(visited, (std::vector<int32_t>{4, 2, 1, 5}));
  EXPECT_EQ(
      shop_.Rows("SELECT group_concat(c_upload || '/' || cc_upload, ' ') FROM Selling").front(),
      "-1/0 -1/0 -1/0 -1/0 -1/0 -1/0");
  EXPECT_EQ(Query(database.get(), kPending)->RecordCount(), 0);
}

// A row's key finds that row alone again after its recordset is closed, as
// the marks use it: the rowid on SQLite; through ODBC the primary key, else a
// unique index, else all of the row's columns, a Null among them.
TEST_F(JetTest, BookmarkFindsItsRowAloneAfterTheRecordsetIsClosed) {
  AddSales();
  shop_.Execute(
      "CREATE TABLE coded (code TEXT, n INTEGER, UNIQUE (code));"
      "INSERT INTO coded VALUES ('a', 1), ('b', 1), ('c', 1);"
      "INSERT INTO employee_item_deleted VALUES (31), (NULL), (31), (33);");
  struct Case {
    const char* source;
    const char* table;
    int moves;             // from the first row
    const char* odbcName;  // the run log's name of the row on ODBC
    int odbcRows;          // the rows it finds there: all those of the same values
  };
  auto database = OpenShop();
  for (const Case& c : {Case{kPending, "Selling", 2, "s_ID 1", 1},
                        Case{"SELECT n FROM coded ORDER BY code", "coded", 1, "code b", 1},
                        Case{"employee_item_deleted", "employee_item_deleted", 1, "EI_ID ", 1},
                        Case{"employee_item_deleted", "employee_item_deleted", 2, "EI_ID 31", 2}}) {
    SCOPED_TRACE(c.source);
    RowKey key;
    {
      auto rows = Query(database.get(), c.source);
      for (int i = 0; i < c.moves; ++i) rows->MoveNext();
      key = rows->Bookmark();
    }
    if (test::OnOdbc()) {
      EXPECT_EQ(key.name, c.odbcName);
    }
    EXPECT_EQ(key.name.starts_with("rowid "), !test::OnOdbc());
    PreparedStatement count(*database, "SELECT count(*) FROM " + database->QuoteName(c.table) +
                                           " WHERE " + key.condition);
    for (size_t i = 0; i < key.values.size(); ++i)
      count.Bind(static_cast<int>(i + 1), key.values[i]);
    ASSERT_TRUE(count.Step());
    EXPECT_EQ(count.Row(), std::vector<Value>{Value(test::OnOdbc() ? c.odbcRows : 1)});
  }
}

TEST_F(JetTest, RowsDeletedWhileVisitingAreGone) {
  shop_.Execute("INSERT INTO employee_item_deleted VALUES (31), (32), (33)");
  auto database = OpenShop();
  std::unique_ptr<Recordset> deleted;
  // With dbOpenTable the text is the name of a table, not a query.
  ASSERT_TRUE(JetOpenRST(database.get(), deleted, "employee_item_deleted", dbOpenTable));
  // The count is taken once beforehand, because RecordCount falls with each Delete; a loop that
  // asked it again would stop early.
  const int64_t count = deleted->RecordCount();
  ASSERT_EQ(count, 3);
  std::vector<int32_t> removed;
  for (int64_t i = 0; i < count; ++i) {
    removed.push_back(ToLng(deleted->Field("ei_id")));
    deleted->Delete();
    // Delete does not move on: the position stays on the deleted row, which cannot be read, until
    // MoveNext.
    EXPECT_EQ(RaisedCode([&] { deleted->Field("EI_ID"); }), 3167) << "record is deleted";
    deleted->MoveNext();
  }
  EXPECT_TRUE(deleted->Eof());
  EXPECT_EQ(deleted->RecordCount(), 0);
  EXPECT_EQ(removed, (std::vector<int32_t>{31, 32, 33}));
  EXPECT_EQ(shop_.Rows("SELECT count(*) FROM employee_item_deleted").front(), "0");
}

TEST_F(JetTest, MarksFollowTheTransaction) {
  AddSales();
  auto database = OpenShop();
  // Opens the query afresh on each call, so that the second call finds the four rows the rollback
  // set free again.
  auto markAll = [&] {
    auto sales = Query(database.get(), kPending);
    for (int64_t i = 0, count = sales->RecordCount(); i < count; ++i, sales->MoveNext()) {
      sales->Edit();
      sales->SetField("c_upload", Value(-1));
      sales->Update();
    }
  };
  database->BeginTrans();
  markAll();
  database->Rollback();
  // The other connection sees only committed data. After the rollback just sales 3 and 6 are
  // marked, which makes 2; after the commit below all 6 are.
  EXPECT_EQ(shop_.Rows("SELECT count(*) FROM Selling WHERE c_upload = -1").front(), "2");

  database->BeginTrans();
  markAll();
  database->CommitTrans();
  EXPECT_EQ(shop_.Rows("SELECT count(*) FROM Selling WHERE c_upload = -1").front(), "6");
}

TEST_F(JetTest, OtherProgramCanWriteBetweenRows) {
  AddSales();
  auto database = OpenShop();
  auto sales = Query(database.get(), kPending);
  // A recordset opens on its first row, so no MoveFirst is needed before reading.
  ASSERT_EQ(sales->Field("s_ID"), Value(int64_t{4}));
  sales->MoveNext();
  // No busy timeout on this side: any lock we kept would fail the write.
  shop_.Execute("UPDATE Selling SET Name = 'x' WHERE s_ID = 3");
  // Sale 2 is the current row at this point, reached by the MoveNext above.
  shop_.Execute("DELETE FROM Selling WHERE s_ID = 2");
  EXPECT_EQ(RaisedCode([&] { sales->Field("s_ID"); }), 3167) << "the current row vanished";
  // Moving on from a vanished row still works, since the order 4, 2, 1, 5 was settled at opening.
  sales->MoveNext();
  EXPECT_EQ(sales->Field("s_ID"), Value(int64_t{1}));
}

TEST_F(JetTest, ShortLockOfAnotherProgramIsWaitedFor) {
  AddSales();
  auto database = OpenShop();
  // Holds the test back until the other thread really has the lock; otherwise the open could come
  // first and prove nothing.
  std::promise<void> locked;
  std::thread holder([&] {
    test::SqliteFile pos(path_);
    pos.Execute("BEGIN EXCLUSIVE");
    locked.set_value();
    // Long enough that an open which does not wait would fail, short enough for the layer's own
    // waiting time.
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
    pos.Execute("COMMIT");
  });
  locked.get_future().wait();
  std::unique_ptr<Recordset> sales;
  const bool opened = JetOpenRST(database.get(), sales, kPending, dbOpenDynaset);
  // Joined before the assertion, because ASSERT returns from the test on failure and destroying a
  // thread not yet joined ends the whole program.
  holder.join();
  ASSERT_TRUE(opened) << (LogLines().empty() ? "" : LogLines()[0]);
  EXPECT_EQ(sales->RecordCount(), 4);
}

TEST_F(JetTest, AggregatesViewsAndJoinsAreReadAsResultsAndReadOnly) {
  AddSales();
  shop_.Execute("INSERT INTO employee_item_deleted VALUES (1), (4)");
  auto database = OpenShop();
  auto total =
      Query(database.get(), "SELECT Sum(Price) as prices FROM Selling WHERE rDate = #2009-03-14#");
  ASSERT_EQ(total->RecordCount(), 1);
  // Sales 2 and 3 fall on the 14th: 200 + 300 = 500.
  EXPECT_EQ(total->Field("prices"), Value(int64_t{500}));

  auto joined = Query(database.get(),
                      "SELECT Selling.*, d.EI_ID AS gone FROM Selling Left Join "
                      "employee_item_deleted d ON Selling.s_ID = d.EI_ID ORDER BY s_ID");
  EXPECT_EQ(joined->RecordCount(), 6);
  // The first joined row is sale 1, which has a partner in the deleted table; sales without one
  // still count among the 6 rows.
  EXPECT_EQ(joined->Field("gone"), Value(int64_t{1}));
  // A joined row belongs to no single table, so it cannot be edited. The view below is refused
  // with the same code.
  EXPECT_EQ(RaisedCode([&] { joined->Edit(); }), 3027);

  auto view = Query(database.get(), "SELECT * FROM qrySelling");
  EXPECT_EQ(view->RecordCount(), 6);
  EXPECT_EQ(RaisedCode([&] { view->Delete(); }), 3027);

  // This query reads one table, so Edit is allowed. The calculated column is refused when it is
  // set, with another code than a name that does not exist.
  auto derived = Query(database.get(), "SELECT s_ID, Price * 2 AS twice FROM Selling");
  derived->Edit();
  EXPECT_EQ(RaisedCode([&] { derived->SetField("twice", Value(1)); }), 3164);
  EXPECT_EQ(RaisedCode([&] { derived->SetField("missing", Value(1)); }), kItemNotFound);
}

// A snapshot holds its rows as they were at opening: a row deleted since is
// still read, where a dynaset raises 3167 for it.
TEST_F(JetTest, SnapshotKeepsItsRowsAsOpenedAndIsReadOnly) {
  AddSales();
  auto database = OpenShop();
  std::unique_ptr<Recordset> sales;
  ASSERT_TRUE(JetOpenRST(database.get(), sales,
                         "SELECT * FROM Selling WHERE rDate = #2009-03-14# ORDER BY s_ID",
                         dbOpenSnapshot));
  // Deleted after opening, yet the snapshot still counts two rows, and its last one is sale 3 with
  // the price 300.
  shop_.Execute("DELETE FROM Selling WHERE s_ID = 3");
  ASSERT_EQ(sales->RecordCount(), 2);
  sales->MoveLast();
  EXPECT_EQ(sales->Field("Price"), Value(int64_t{300}));
  EXPECT_EQ(RaisedCode([&] { sales->Edit(); }), 3027);
}

// Rows are read as they are visited, and the file is free again at the end.
TEST_F(JetTest, ForwardOnlyCountsTheRowsVisitedAndOnlyMovesOn) {
  AddSales();
  auto database = OpenShop();
  std::unique_ptr<Recordset> sales;
  ASSERT_TRUE(JetOpenRST(database.get(), sales, "SELECT s_ID FROM Selling ORDER BY s_ID",
                         dbOpenForwardOnly));
  EXPECT_EQ(sales->RecordCount(), 1);
  std::vector<int64_t> ids;
  for (; !sales->Eof(); sales->MoveNext()) ids.push_back(ToLng(sales->Field("s_ID")));
  EXPECT_EQ(ids, (std::vector<int64_t>{1, 2, 3, 4, 5, 6}));
  EXPECT_EQ(sales->RecordCount(), 6);
  EXPECT_EQ(RaisedCode([&] { sales->MoveFirst(); }), 3251);
  EXPECT_EQ(RaisedCode([&] { sales->MoveNext(); }), kNoCurrentRecord);
  test::SqliteFile other(path_, 0);
  other.Execute("UPDATE Selling SET Price = 1");

  std::unique_ptr<Recordset> none;
  ASSERT_TRUE(
      JetOpenRST(database.get(), none, "SELECT * FROM Selling WHERE Price = 2", dbOpenForwardOnly));
  EXPECT_TRUE(none->Eof());
  EXPECT_EQ(none->RecordCount(), 0);
}

// A value longer than the limit is never read: each kind of recordset raises
// kValueTooLong for a row that holds one, the other rows read as ever, and a
// write, which rewrites the whole row, is not limited.
TEST_F(JetTest, ValueLongerThanTheLimitIsNotRead) {
  AddSales();
  // Only the Name of sale 2 is too long. Its 5000 bytes lie between the two limits set in this
  // test, 4096 and 8192.
  shop_.Execute("UPDATE Selling SET Name = printf('%.*c', 5000, 'x') WHERE s_ID = 2");
  auto database = OpenShop();
  database->SetValueLimit(4096);
  const std::string sales = "SELECT * FROM Selling WHERE rDate = #2009-03-14# ORDER BY s_ID";

  auto dynaset = Query(database.get(), sales);
  ASSERT_EQ(dynaset->RecordCount(), 2);
  // Price itself is short, but the query selects the whole row, and a row with one overlong value
  // cannot be read in part.
  EXPECT_EQ(RaisedCode([&] { dynaset->Field("Price"); }), kValueTooLong);
  // Marking such a row must still work, so Edit, SetField and Update may not need its values to be
  // read under the limit.
  dynaset->Edit();
  dynaset->SetField("c_upload", Value(-1));
  dynaset->Update();
  dynaset->MoveNext();
  EXPECT_EQ(dynaset->Field("Price"), Value(int64_t{300}));

  for (const int type : {dbOpenSnapshot, dbOpenForwardOnly}) {
    try {
      // Sale 2 comes first in the result, so the error may already be raised by the opening. That
      // is why the opening stands inside the try block as well.
      std::unique_ptr<Recordset> rows = JetOpenRSTOrRaise(database.get(), sales, type);
      for (; !rows->Eof(); rows->MoveNext()) rows->Field("Price");
      // Reached only when the whole walk raised nothing.
      ADD_FAILURE() << "type " << type << " read the long value";
    } catch (const Error& e) {
      EXPECT_EQ(e.code(), kValueTooLong) << e.what();
      EXPECT_STREQ(e.what(), "value longer than 4096 bytes");
    }
  }
  // Checks in the file that the mark made on the row that cannot be read was stored.
  EXPECT_EQ(shop_.Number("SELECT c_upload FROM Selling WHERE s_ID = 2"), -1);

  // The limit can be changed on an open database and holds for the next query, which now reads all
  // 5000 bytes.
  database->SetValueLimit(8192);
  EXPECT_EQ(Query(database.get(), sales)->Field("Name").Text().size(), 5000u);
}

TEST_F(JetTest, LeftAndMidCountCharacters) {
  shop_.Execute(
      "CREATE TABLE Credit2 (s_id INTEGER, date TEXT);"
      "INSERT INTO Credit2 VALUES (1, '0903141905'), (2, '한글가나다'),"
      "(3, '09'), (4, NULL)");
  auto database = OpenShop();
  auto cards = Query(database.get(),
                     "SELECT '20' & Left([date],2) & '.' & Mid([date],3,2) AS days, "
                     "Mid([date],5) AS rest, Left([date], 0) AS blank FROM Credit2 Order By s_id");
  struct Row {
    Value days, rest, blank;
  };
  const Row expected[] = {{Value("2009.03"), Value("141905"), Value("")},
                          {Value("20한글.가나"), Value("다"), Value("")},
                          {Value("2009."), Value(""), Value("")},
                          {Value("20."), Value(), Value()}};  // Jet's & reads Null as ""
  ASSERT_EQ(cards->RecordCount(), 4);
  for (const Row& row : expected) {
    EXPECT_EQ(cards->Field("days"), row.days) << row.days.Text();
    EXPECT_EQ(cards->Field("rest"), row.rest) << row.days.Text();
    EXPECT_EQ(cards->Field("blank"), row.blank) << row.days.Text();
    cards->MoveNext();
  }
}

// A text opened again shares its prepared statements with the recordsets
// still open on it, also once the connection has let them go.
TEST_F(JetTest, QueryTextWithParametersServesRecordsetsOpenTogether) {
  AddSales();
  auto database = OpenShop();
  auto open = [&](const std::string& sql, std::vector<Value> parameters) {
    std::unique_ptr<Recordset> rows;
    EXPECT_TRUE(JetOpenRST(database.get(), rows, sql, dbOpenDynaset, parameters)) << sql;
    return rows;
  };
  const std::string byDay = "SELECT s_ID, Price FROM Selling WHERE rDate = ? Order By s_ID";
  // Both recordsets use one query text with different days and stay open together, so each must
  // keep its own parameters when its rows are read later.
  auto first = open(byDay, {Value("2009-03-14")});
  auto second = open(byDay, {Value("2009-03-13")});
  // Enough different texts to push the earlier query out of the connection's store. Each of these
  // recordsets is dropped at once, while first and second stay open.
  for (int i = 0; i < 300; ++i) open("SELECT " + std::to_string(i) + " AS n", {});
  const std::string joined =
      "SELECT Selling.s_ID, d.EI_ID FROM Selling Left Join employee_item_deleted d "
      "ON Selling.s_ID = d.EI_ID WHERE Selling.Price > ?";
  auto expensive = open(joined, {Value(450)});
  auto cheap = open(joined, {Value(150)});

  ASSERT_EQ(first->RecordCount(), 2);
  ASSERT_EQ(second->RecordCount(), 2);
  EXPECT_EQ(first->Field("s_ID"), Value(int64_t{2}));
  EXPECT_EQ(second->Field("S_ID"), Value(int64_t{4}));
  // The two are moved in turn, so a position shared between them would show up in the prices read
  // below.
  first->MoveNext();
  second->MoveNext();
  EXPECT_EQ(first->Field("price"), Value(int64_t{300}));
  EXPECT_EQ(second->Field("Price"), Value(int64_t{600}));
  // Above 450 lie the prices 500 and 600, above 150 all but the first sale's 100. The joined table
  // is empty, so the join adds no rows.
  EXPECT_EQ(expensive->RecordCount(), 2);
  EXPECT_EQ(cheap->RecordCount(), 5);
}

TEST_F(JetTest, ClosedDatabaseInvalidatesItsRecordsets) {
  AddSales();
  auto database = OpenShop();
  auto sales = Query(database.get(), kPending);
  database->Close();
  // Closing a second time does nothing and raises nothing.
  database->Close();
  // The recordset object outlives its connection and must answer with an error, not reach for the
  // closed file.
  EXPECT_EQ(RaisedCode([&] { sales->Field("s_ID"); }), 3420);
  EXPECT_EQ(RaisedCode([&] { database->BeginTrans(); }), 3420);
  std::unique_ptr<Recordset> again;
  // Opening on a closed database logs a line and answers false. The two errors raised above leave
  // no line, so the log holds just this one.
  EXPECT_FALSE(JetOpenRST(database.get(), again, "Selling", dbOpenTable));
  EXPECT_EQ(LogLines(), std::vector<std::string>{
                            "E)JetOpenRST[0]Selling: (3420) Object invalid or no longer set."});
  // A recordset can still be closed after its database. From then on even RecordCount raises 3420.
  sales->Close();
  EXPECT_EQ(RaisedCode([&] { sales->RecordCount(); }), 3420);
}

}  // namespace
}  // namespace ferrix
