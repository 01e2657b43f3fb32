// The script-generation control: period, marker, meter, the end of the
// script, and what a failure leaves behind.
#include <sys/resource.h>

#include <algorithm>
#include <csignal>
#include <filesystem>
#include <numeric>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "db/convert.h"
#include "export/export.h"
#include "export/progress_meter.h"
#include "export/script_run.h"
#include "export/source_rows.h"
#include "support/shop_fixture.h"

namespace ferrix::test {
namespace {

using Ids = std::vector<int>;

// Both ends are included: Range(5, 10) holds the six ids 5 to 10. The clamp at 0 makes a range
// that ends before it starts empty, as Range(1, 0); a negative count turned into size_t would ask
// for a huge vector.
Ids Range(int first, int last) {
  Ids ids(static_cast<size_t>(std::max(0, last - first + 1)));
  std::iota(ids.begin(), ids.end(), first);
  return ids;
}

// Fills the shop with rows waiting for upload and reads back the two records of a run: the ids in
// the script and the upload marks in data.mdb. Most tests here compare those two, since a mark may
// only stand for rows the script holds.
class MakeSqlTest : public ShopTest {
 protected:
  // Sales 1..count of today, each with one item, none uploaded yet.
  void InsertSales(int count) {
    // A WITH clause belongs to one statement, so this text is put into both inserts. It starts at
    // 1 and adds rows while i is below count: 3 gives 1, 2, 3. The first row comes without a test,
    // so count must be at least 1.
    const std::string numbers =
        "WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n "
        "WHERE i < " +
        std::to_string(count) + ") ";
    // Each item takes the number of its sale, so a sale's id can be looked up in a list of item
    // ids as it is.
    Exec(DataDb(), "INSERT INTO Selling (S_ID, rDate, time_modified, Price) " + numbers +
                       "SELECT i, '2024-03-15', '2024-03-15 10:00:00', 1000 FROM n;"
                       "INSERT INTO Selling_Item (SI_ID, S_ID, Menu) " +
                       numbers + "SELECT i, i, '콜라' FROM n");
  }

  // The payment belongs to sale 1 but lies in config.mdb, so it is exported and marked apart from
  // the sales. c_upload is left out of the insert.
  void InsertCardPayment() {
    Exec(ConfigDb(),
         "INSERT INTO Credit2 (s_id, \"date\", RDATE, card_kind, price_total) "
         "VALUES (1, '2403151000', '2024-03-15', 'BC', 1000)");
  }

  // The fourth value (SL_ID, SLI_ID) of every complete line of the script
  // that begins with insertStart, in script order.
  Ids ScriptIds(const std::string& insertStart) const {
    // The id has no label in an insert line, so it is found by what stands before it: the quoted
    // third value with its comma.
    return ShopTest::ScriptIds(insertStart, "'김철수', ");
  }
  // Item lines are not counted here: they begin with Selling_ItemTB, which this text does not
  // match.
  Ids ScriptSaleIds() const { return ScriptIds("Insert Into SellingTB"); }

  // A sale counts as marked only when both columns hold exactly these values; a null in either
  // leaves it out. The order by S_ID lets the result be compared directly with Range.
  Ids MarkedSaleIds() const {
    Ids ids;
    for (const std::string& id :
         Query(DataDb(),
               "SELECT S_ID FROM Selling WHERE c_upload = -1 AND cc_upload = 0 "
               "ORDER BY S_ID")) {
      ids.push_back(std::stoi(id));
    }
    return ids;
  }

  int LineCount(const std::string& start) const {
    const std::string script = ScriptBytes();
    int count = 0;
    // Each match starts at the line break before a line, and stepping on by one character keeps
    // find from returning the same place again.
    for (size_t at = 0; (at = script.find("\r\n" + start, at)) != std::string::npos; ++at) ++count;
    // The first line has no line break before it, so the loop misses it. For two lines "A" the
    // loop finds one and this adds the other.
    return count + (script.starts_with(start) ? 1 : 0);
  }
};

TEST_F(MakeSqlTest, WithoutSourceRowsTheScriptIsDeletedInBothModes) {
  for (bool resend : {false, true}) {
    SCOPED_TRACE(resend ? "resend" : "pending");
    run_.ResendPeriod = resend;
    run_.DateFrom = run_.DateTo = "2024-03-01";
    // The log is compared as a whole below, so lines left by the first pass would make the second
    // fail.
    std::filesystem::remove(run_.LogPath);

    const ScriptOutcome outcome = MakeScript();

    EXPECT_TRUE(outcome.done);
    EXPECT_FALSE(ScriptExists());
    EXPECT_EQ(outcome.sourceCount, 0);
    EXPECT_EQ(outcome.failureCount, 0);
    // Comparing the whole log also rules out any error line. The clock is fixed, hence the same
    // time on each line.
    EXPECT_EQ(RunLog(),
              "14:30:05 MakeSQL ... START\r\n"
              "14:30:05 MakeSQL ... (1) Selling\r\n"
              "14:30:05 MakeSQL ... (2) Credit2\r\n"
              "14:30:05 MakeSQL ... (4) customer_selling_sum\r\n"
              "14:30:05 MakeSQL ... (5) Employee_Item\r\n"
              "14:30:05 MakeSQL ... (6) DailyDataTB\r\n"
              "14:30:05 MakeSQL ... END\r\n");
    EXPECT_EQ(marker_, "");
  }
}

// Keeps the meter's calls as text in the order they came, so a test can compare the whole sequence
// and notice an extra, missing or backward step.
class RecordingMeter : public ProgressMeter {
 public:
  explicit RecordingMeter(const std::string& marker) : marker_(marker) {}
  void Start(int fullScale) override {
    calls.push_back("start " + std::to_string(fullScale));
    // The marker is empty again once MakeScript returns, so its value during the run has to be
    // caught here.
    markerWhileRunning = marker_;
  }
  // Doubles are written with six decimals, 8.5 as "8.500000", so expected values must be built
  // from doubles too; std::to_string(4) would give "4" and not match.
  void SetValue(double value) override { calls.push_back(std::to_string(value)); }

  std::vector<std::string> calls;
  std::string markerWhileRunning;

 private:
  // A reference, so Start sees the marker as it is at that moment; a copy would keep the value
  // from construction. The string must outlive the meter.
  const std::string& marker_;
};

TEST_F(MakeSqlTest, MeterMovesThroughTheExportersUnlessQuiet) {
  InsertSales(2);
  RecordingMeter meter(marker_);
  run_.QuietMode = false;

  EXPECT_TRUE(MakeScript(meter).done);

  // Two sales move it halfway and then all the way to the sales export's 4.
  EXPECT_EQ(meter.calls,
            (std::vector<std::string>{"start 10", std::to_string(2.0), std::to_string(4.0),
                                      std::to_string(4.0), std::to_string(6.0), std::to_string(8.0),
                                      std::to_string(9.0), std::to_string(10.0)}));
  EXPECT_EQ(meter.markerWhileRunning, "2024-03-15 14:30:05");
  EXPECT_EQ(marker_, "");

  meter.calls.clear();
  run_.QuietMode = true;
  // The first run marked both sales; without this the second would have none to send.
  Exec(DataDb(), "UPDATE Selling SET c_upload = 0");
  EXPECT_TRUE(MakeScript(meter).done);
  EXPECT_TRUE(meter.calls.empty());
  // Both runs write to the same path and the second adds to the file: two sales from each make
  // four lines.
  EXPECT_EQ(LineCount("Insert Into SellingTB"), 4);
}

TEST_F(MakeSqlTest, ExporterWithTwoSourcesNeverMovesTheMeterBack) {
  Exec(DataDb(),
       "INSERT INTO Employee_Item (ei_id, e_id, rDate) VALUES (1, 4, '2024-03-15'), "
       "(2, 4, '2024-03-15');"
       "INSERT INTO employee_item_deleted VALUES (7), (8)");
  RecordingMeter meter(marker_);
  run_.QuietMode = false;

  EXPECT_TRUE(MakeScript(meter).done);

  // The attendance entries take it from 8 to 9; the deleted entries leave it there.
  EXPECT_EQ(meter.calls,
            (std::vector<std::string>{"start 10", std::to_string(4.0), std::to_string(6.0),
                                      std::to_string(8.0), std::to_string(8.5), std::to_string(9.0),
                                      std::to_string(9.0), std::to_string(10.0)}));
}

struct BusinessDayCase {
  // Empty text leaves the table without a row, a different case from "(NULL)", a row whose start
  // hour is null.
  const char* setBasic;  // rows inserted into set_basic
  LocalTime clock;
  const char* expected;
};

// Before the start hour the day still counts as the one before: with 6, 05:30 on the 15th gives
// the 14th, while 06:00 sharp gives the 15th. One second before six on 1 March 2024 goes back to
// 29 February, a leap day. Without a start hour the calendar day stands, even at 00:10.
TEST_F(MakeSqlTest, BusinessDayFollowsTheStartHour) {
  const BusinessDayCase cases[] = {
      {"", {2024, 3, 15, 14, 30, 5}, "2024-03-15"},
      {"(NULL)", {2024, 3, 15, 0, 10, 0}, "2024-03-15"},
      {"(6)", {2024, 3, 15, 5, 30, 0}, "2024-03-14"},
      {"(6)", {2024, 3, 15, 6, 0, 0}, "2024-03-15"},
      {"(6)", {2024, 3, 1, 5, 59, 59}, "2024-02-29"},
  };
  for (const BusinessDayCase& c : cases) {
    SCOPED_TRACE(std::string(c.setBasic) + " " + std::to_string(c.clock.hour));
    Exec(ConfigDb(), "DELETE FROM set_basic");
    if (*c.setBasic)
      Exec(ConfigDb(), std::string("INSERT INTO set_basic (jobtime_start) VALUES ") + c.setBasic);
    clock_ = c.clock;
    // Emptied so that a date left by the case before cannot pass for this one's result.
    run_.DateFrom = run_.DateTo = "";

    SilentMeter meter;
    ScriptRun scriptRun(run_, meter);
    EXPECT_TRUE(Get_RDate(run_, scriptRun));
    EXPECT_EQ(run_.DateFrom, c.expected);
    EXPECT_EQ(run_.DateTo, c.expected);
  }
}

TEST_F(MakeSqlTest, PendingRunReplacesThePeriodAndStillSendsOlderRows) {
  Exec(ConfigDb(), "INSERT INTO set_basic (jobtime_start) VALUES (6)");
  Exec(DataDb(),
       "INSERT INTO Selling (S_ID, rDate, time_modified) VALUES "
       "(1, '2024-01-02', '2024-01-02 12:00:00')");
  // Before the start hour of 6, so the business day is 14 March and not the 15th on the clock.
  SetClock(2024, 3, 15, 5, 30, 0);
  run_.DateFrom = "2024-01-01";
  run_.DateTo = "2024-01-31";

  EXPECT_TRUE(MakeScript().done);

  // The summaries of the business day and of the older sale's day, none of
  // the given period's other days.
  const std::string script = ScriptBytes();
  EXPECT_NE(script.find("DD_RDATE = '2024-03-14'"), std::string::npos);
  EXPECT_NE(script.find("DD_RDATE = '2024-01-02'"), std::string::npos);
  // The first day of the given period; its summary would be here if the run had kept that period.
  EXPECT_EQ(script.find("DD_RDATE = '2024-01-01'"), std::string::npos);
  EXPECT_EQ(ScriptSaleIds(), Ids{1});
}

TEST_F(MakeSqlTest, BusinessDayFailureKeepsThePeriod) {
  // The order matters, as both cases use the same config.mdb: the insert needs the table that the
  // second case drops. 40000 is above 32767, the top of a signed 16-bit integer, and is reported
  // as an overflow.
  const struct {
    const char* setup;
    const char* report;
  } cases[] = {
      {"INSERT INTO set_basic (jobtime_start) VALUES (40000)",
       "<e>lib_FX_A->Get_RDate[Erl:=4, Eno:=6]\r\n   Overflow"},
      {"DROP TABLE set_basic", "<e>lib_FX_A->Get_RDate[Erl:=2, Eno:=91]"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.setup);
    Exec(ConfigDb(), c.setup);
    run_.DateFrom = run_.DateTo = "2024-01-01";

    SilentMeter meter;
    // A new run for each case, so the failure count below starts afresh and must be exactly 1.
    ScriptRun scriptRun(run_, meter);
    EXPECT_FALSE(Get_RDate(run_, scriptRun));
    EXPECT_EQ(run_.DateFrom, "2024-01-01");
    EXPECT_TRUE(Logged(c.report)) << RunLog();
    EXPECT_EQ(scriptRun.failureCount, 1);
  }
}

// A disk that fills up: files may not grow beyond a size while it is set.
class FileSizeLimit {
 public:
  explicit FileSizeLimit(rlim_t bytes) {
    // By default this signal ends the process at the first write past the limit. Ignored, it lets
    // the write fail with an error the export can report, so it has to be set before the limit is.
    previousHandler_ = std::signal(SIGXFSZ, SIG_IGN);
    getrlimit(RLIMIT_FSIZE, &previous_);
    // Only the soft limit is lowered. The hard one stays, because an ordinary process could not
    // raise it again afterwards.
    rlimit limit = previous_;
    limit.rlim_cur = bytes;
    setrlimit(RLIMIT_FSIZE, &limit);
  }
  // The limit goes first and the handler second: the other way round, a write in between could
  // still end the process.
  ~FileSizeLimit() {
    setrlimit(RLIMIT_FSIZE, &previous_);
    std::signal(SIGXFSZ, previousHandler_);
  }

 private:
  rlimit previous_{};
  void (*previousHandler_)(int);
};

TEST_F(MakeSqlTest, RowsWhoseStatementsMissTheDiskStayUnmarked) {
  const int sales = 200;
  const rlim_t limit = 256 * 1024;  // the script needs about 300 KB
  InsertSales(sales);
  // The limit holds for every file the process writes, the database included. Starting below half
  // of it leaves room for the marks, so that the script is the file to reach it.
  ASSERT_LT(std::filesystem::file_size(DataDb()), limit / 2);
  {
    // The limit ends with this block, before the checks below use the files again.
    FileSizeLimit full(limit);
    MakeScript();
  }

  const Ids marked = MarkedSaleIds();
  const Ids written = ScriptSaleIds();
  const Ids itemsWritten = ScriptIds("Insert Into Selling_ItemTB");
  EXPECT_LT(marked.size(), size_t{sales});
  auto has = [](const Ids& ids, int id) {
    return std::find(ids.begin(), ids.end(), id) != ids.end();
  };
  // Checked in one direction only: a marked sale must be on disk, while a sale on disk without a
  // mark is allowed, since it stays pending. Only complete lines count, so a statement cut off by
  // the limit does not pass as written.
  for (int id : marked) {
    EXPECT_TRUE(has(written, id) && has(itemsWritten, id))
        << "sale " << id << " marked, not on disk";
  }
  EXPECT_TRUE(Logged("<e>lib_FX_A->MakeSQL_Selling[Erl:=")) << RunLog();
  // 27 is EFBIG on Linux, the error of a write beyond the file size limit.
  EXPECT_TRUE(Logged(", Eno:=27]")) << RunLog();
}

TEST_F(MakeSqlTest, DeletedEntriesWhoseRemovalsMissTheDiskStay) {
  const int entries = 3000;
  const rlim_t limit = 192 * 1024;  // the removals need about 300 KB
  Exec(DataDb(), "WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < " +
                     std::to_string(entries) +
                     ") INSERT INTO employee_item_deleted SELECT i FROM n");
  ASSERT_LT(std::filesystem::file_size(DataDb()), limit / 2);
  {
    FileSizeLimit full(limit);
    MakeScript();
  }

  const Ids written = ShopTest::ScriptIds("Delete From EmployeeItemTB", "EI_ID  =");
  const std::vector<std::string> left =
      Query(DataDb(), "SELECT EI_ID FROM employee_item_deleted ORDER BY EI_ID");
  ASSERT_LT(left.size(), size_t{entries});  // some batches made it
  ASSERT_FALSE(left.empty());
  // Every entry deleted locally has its removal on disk.
  for (int id = 1; id < std::stoi(left.front()); ++id) {
    EXPECT_TRUE(std::find(written.begin(), written.end(), id) != written.end())
        << "entry " << id << " deleted, its removal not on disk";
  }
  // The rest must be one unbroken run up to the last entry: if 1001 is the lowest left, 2000
  // remain. A gap would mean an entry deleted out of turn.
  EXPECT_EQ(left.size(), static_cast<size_t>(entries - std::stoi(left.front()) + 1));
  // The lines reach the disk on their way to the marks.
  EXPECT_TRUE(Logged("<e>lib_FX_A->MakeSQL_EmployeeItem[Erl:=12, Eno:=27]")) << RunLog();
}

struct MidwayFailure {
  // Becomes part of the test's name, so only letters, digits and underscores will do.
  const char* name;
  int sales;
  int failing;          // the sale the export stops at
  const char* breakIt;  // SQL on data.mdb that makes that sale fail
  const char* repair;
  // The report and its description are looked for separately, because the text between them, the
  // position and error number, is left open in some cases.
  const char* report;
  const char* description;
};

// GoogleTest finds this by its name and shows the case's name in its messages instead of the
// struct's raw bytes.
void PrintTo(const MidwayFailure& c, std::ostream* out) {
  *out << c.name;
}

class MidwayFailureTest : public MakeSqlTest,
                          public ::testing::WithParamInterface<MidwayFailure> {};

// With ten sales of which the fifth fails, the first run must leave 1 to 4 both written and
// marked, and the second must send 5 to 10. No sale may be in both scripts or in neither.
TEST_P(MidwayFailureTest, EarlierSalesStayWrittenAndMarkedAndTheNextRunSendsTheRest) {
  const MidwayFailure& c = GetParam();
  InsertSales(c.sales);
  InsertCardPayment();
  Exec(DataDb(), c.breakIt);

  // A failure inside one exporter does not fail the whole run: the others still have their turn.
  EXPECT_TRUE(MakeScript().done);

  // The failing sale's lines were cut again, whether it failed while it was
  // written or when its mark was refused.
  EXPECT_EQ(ScriptSaleIds(), Range(1, c.failing - 1));
  EXPECT_EQ(MarkedSaleIds(), Range(1, c.failing - 1));
  EXPECT_TRUE(Logged(c.report)) << RunLog();
  EXPECT_TRUE(Logged(c.description)) << RunLog();
  // This line is logged when the sales export gets to its end, so it must be missing here.
  EXPECT_FALSE(Logged("MakeSQL ... (1) Selling"));
  // The card payment export still ran.
  EXPECT_TRUE(Logged("MakeSQL ... (2) Credit2"));
  EXPECT_EQ(LineCount("Insert Into CardItemTB"), 1);
  EXPECT_EQ(Query(ConfigDb(), "SELECT c_upload FROM Credit2"), std::vector<std::string>{"-1"});

  Exec(DataDb(), c.repair);
  // A new file, so that the ids read below are those of the second run alone.
  run_.ScriptPath = folder_ / "20240315_150000.sql";
  EXPECT_TRUE(MakeScript().done);

  EXPECT_EQ(ScriptSaleIds(), Range(c.failing, c.sales));
  EXPECT_EQ(MarkedSaleIds(), Range(1, c.sales));
  // One item for each sale: 10 sales failing at 5 leave 6 lines.
  EXPECT_EQ(LineCount("Insert Into Selling_ItemTB"), c.sales - c.failing + 1);
}

INSTANTIATE_TEST_SUITE_P(
    , MidwayFailureTest,
    ::testing::Values(
        MidwayFailure{"MarkRefusedAtTheFifthSale", 10, 5,
                      "CREATE TRIGGER refuse BEFORE UPDATE ON Selling WHEN old.S_ID = 5 "
                      "BEGIN SELECT RAISE(ABORT, 'refused'); END",
                      "DROP TRIGGER refuse",
                      "<e>lib_FX_A->MakeSQL_Selling[Erl:=", "]\r\n   refused"},
        MidwayFailure{"MarkRefusedAfterTheFirstBatch", 1210, 1003,
                      "CREATE TRIGGER refuse BEFORE UPDATE ON Selling WHEN old.S_ID = 1003 "
                      "BEGIN SELECT RAISE(ABORT, 'refused'); END",
                      "DROP TRIGGER refuse",
                      "<e>lib_FX_A->MakeSQL_Selling[Erl:=", "]\r\n   refused"},
        MidwayFailure{"SaleWithoutModificationTime", 6, 3,
                      "UPDATE Selling SET time_modified = NULL WHERE S_ID = 3",
                      "UPDATE Selling SET time_modified = '2024-03-15 11:00:00' WHERE S_ID = 3",
                      "<e>lib_FX_A->MakeSQL_Selling[Erl:=5, Eno:=94]",
                      "]\r\n   Invalid use of Null"}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(MakeSqlTest, ScriptThatCannotBeWrittenLeavesEveryRowUnmarked) {
  InsertSales(3);
  InsertCardPayment();
  // The folder does not exist, so the file cannot be created; error 2 in the reports below is
  // ENOENT.
  run_.ScriptPath = folder_ / "no-such-folder/20240315_143005.sql";

  EXPECT_FALSE(MakeScript().done);

  EXPECT_TRUE(MarkedSaleIds().empty());
  EXPECT_EQ(Query(ConfigDb(), "SELECT ifnull(c_upload, 'NULL') FROM Credit2"),
            std::vector<std::string>{"NULL"});
  EXPECT_TRUE(Logged("<e>lib_FX_A->MakeSQL_Selling[Erl:=6, Eno:=2]"));
  EXPECT_TRUE(Logged("<e>lib_FX_A->MakeSQL_Credit2[Erl:=5, Eno:=2]"));
  // The run itself reports the failure too, not just its exporters, and so done is false here,
  // unlike after a single failing sale.
  EXPECT_TRUE(Logged("<e>lib_FX_A->FX_MakeSQL[Erl:=8, Eno:=2]"));
  EXPECT_FALSE(Logged("MakeSQL ... END"));
  EXPECT_EQ(marker_, "");
}

TEST_F(MakeSqlTest, PeriodBoundThatIsNotADateWritesNothing) {
  InsertSales(1);
  // Needed for the bad date to be used at all: a pending run replaces the given period with the
  // business day.
  run_.ResendPeriod = true;
  run_.DateFrom = "2024-03-01";
  // Ten characters like a real date, so a check of the length alone would accept it.
  run_.DateTo = "2024-03-1'";

  const ScriptOutcome outcome = MakeScript();
  EXPECT_TRUE(outcome.done);
  EXPECT_EQ(outcome.failureCount, 5);  // each exporter's report

  EXPECT_FALSE(ScriptExists());
  EXPECT_TRUE(MarkedSaleIds().empty());
  EXPECT_TRUE(Logged("<e>lib_FX_A->MakeSQL_Selling[Erl:=1, Eno:=13]"));
  EXPECT_TRUE(Logged("<e>lib_FX_A->MakeSQL_Credit2[Erl:=1, Eno:=13]"));
  EXPECT_TRUE(Logged("<e>lib_FX_A->MakeSQL_CustomerSelling[Erl:=1, Eno:=13]"));
  EXPECT_TRUE(Logged("<e>lib_FX_A->MakeSQL_EmployeeItem[Erl:=1, Eno:=13]"));
}

// A source whose rows are only counted: enough to see how many are visited.
class CountingRows : public Recordset {
 public:
  explicit CountingRows(int64_t rows) : rows_(rows) {}
  int64_t RecordCount() const override { return rows_; }
  // The end is one past the last row: with 3 rows, positions 0 to 2 are rows and 3 is the end.
  bool Eof() const override { return position_ >= rows_; }
  void MoveFirst() override { position_ = 0; }
  void MoveLast() override { position_ = rows_ - 1; }
  void MoveNext() override { ++position_; }
  // Gives the row's position whatever column is asked for. The reference points to a single stored
  // value that the next call overwrites, so callers must take what they need before moving on.
  const Value& Field(std::string_view) const override {
    current_ = Value(position_);
    return current_;
  }
  void Edit() override {}
  void SetField(std::string_view, const Value&) override {}
  void Update() override {}
  void Delete() override {}
  RowKey Bookmark() const override {
    return {"rowid = ?", {Value(position_)}, "rowid " + std::to_string(position_)};
  }
  void Close() override {}

 private:
  int64_t rows_;
  // Before the first row until MoveFirst or MoveNext is called; a visit that began without either
  // would record -1 and fail the check for 0.
  int64_t position_ = -1;
  mutable Value current_;
};

// A backlog beyond a 16-bit count would otherwise fail at every run.
TEST(VisitSourceTest, BacklogBeyondSixteenBitsIsVisitedWhole) {
  SilentMeter meter;
  ScriptRun scriptRun(ExportSettings(), meter);
  // 32768 is the first count too large for a signed 16-bit integer, and 70000 is beyond an
  // unsigned one as well, whose top is 65535.
  for (int64_t rows : {int64_t{32768}, int64_t{70000}}) {
    CountingRows source(rows);
    std::vector<int64_t> visited;
    VisitSource(scriptRun, source, [&] { visited.push_back(ToLng(source.Field("row"))); });

    // Stops the test on a wrong count, as front and back must not be called on an empty vector.
    ASSERT_EQ(visited.size(), static_cast<size_t>(rows));
    EXPECT_EQ(visited.front(), 0);
    EXPECT_EQ(visited.back(), rows - 1);
    EXPECT_TRUE(source.Eof());
  }
  // Sources are counted, not rows: both passes share one run, and each adds 1.
  EXPECT_EQ(scriptRun.tally.sourceCount, 2);
}

}  // namespace
}  // namespace ferrix::test
