// The customer sales and attendance exports: whole scripts against
// hand-written expected files, the marks and deleted entries read back, and
// what a failure in the middle leaves for the next run.
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "export/export.h"
#include "support/shop_fixture.h"

namespace ferrix::test {
namespace {

using Strings = std::vector<std::string>;
using Ids = std::vector<int>;

// Customer sales are kept in config.mdb, attendance entries and the list of deleted ones in
// data.mdb. The insert helpers paste their argument in as it stands, so it must be a list of SQL
// tuples in the column order given here.
class CustomerAttendanceTest : public ShopTest {
 protected:
  void InsertCustomerSales(const std::string& values) {
    Exec(ConfigDb(),
         "INSERT INTO customer_selling_sum (ss_id, c_id, rdate, price, mileage, c_upload) "
         "VALUES " +
             values);
  }
  void InsertEntries(const std::string& values) {
    Exec(DataDb(),
         "INSERT INTO Employee_Item (ei_id, e_id, time_in, time_out, etc, time_modified, rDate,"
         " is_serving, c_upload, cc_upload) VALUES " +
             values);
  }
  void InsertDeletedEntries(const std::string& ids) {
    Exec(DataDb(), "INSERT INTO employee_item_deleted (EI_ID) VALUES " + ids);
  }

  // In SQLite a text joined to NULL is NULL, so ifnull is needed to keep an unmarked row visible,
  // as in 1300:NULL.
  Strings CustomerMarks() const {
    return Query(ConfigDb(),
                 "SELECT ss_id || ':' || ifnull(c_upload, 'NULL') FROM customer_selling_sum "
                 "ORDER BY ss_id");
  }
  // An entry reads as number:c_upload/cc_upload. 314:-1/0 is uploaded with no later change, and a
  // cc_upload of -1 means changed after an upload.
  Strings EntryMarks() const {
    return Query(DataDb(),
                 "SELECT ei_id || ':' || ifnull(c_upload, 'NULL') || '/' || "
                 "ifnull(cc_upload, 'NULL') FROM Employee_Item ORDER BY ei_id");
  }
  Strings DeletedEntries() const {
    return Query(DataDb(), "SELECT EI_ID FROM employee_item_deleted ORDER BY rowid");
  }
};

TEST_F(CustomerAttendanceTest, PendingCustomerSalesInNumberOrderWithNullsAsZeroAndEmpty) {
  // The rows go in out of number order so that the script has to sort them. Sale 1200 is already
  // marked -1, so its mark cannot tell whether it was sent again; only the expected script can.
  InsertCustomerSales(
      "(1202, 60, '2024-03-15', '1,250', -5, NULL),"
      "(1199, 3, NULL, NULL, NULL, 0),"
      "(1200, 5, '2024-03-10', 100, 1, -1),"
      "(1201, 57, '2009-03-14', 980, 9, NULL)");

  const ScriptOutcome outcome = MakeScript();
  EXPECT_TRUE(outcome.done);

  ExpectGoldenScript("customer_sales_pending.sql");
  EXPECT_EQ(CustomerMarks(), (Strings{"1199:-1", "1200:-1", "1201:-1", "1202:-1"}));
  EXPECT_EQ(outcome.sourceCount, 1);
  EXPECT_TRUE(Logged("MakeSQL ... (4) customer_selling_sum\r\n"));
}

TEST_F(CustomerAttendanceTest, PendingAttendanceRemovesChangedEntriesAndSkipsOpenOrUnassigned) {
  // Entry 314 is already sent, and 315, 316 and 321 are pending. 317 is held back by its
  // is_serving of -1 and not by the missing time_out, since 316 has none either and goes out. 318
  // to 320 have no employee number above zero. Held-back entries must keep their marks exactly, or
  // a later run would miss them.
  InsertEntries(
      "(314, 4, '09:00:00', '18:00:00', NULL, '2024-03-14 18:00:00', '2024-03-14', 0, -1, 0),"
      "(315, 4, '19:05:00', '23:30:00', 'O''Neil \\ 지각', '2024-03-15 23:31:00', '2024-03-15',"
      " 0, NULL, NULL),"
      "(316, 5, NULL, NULL, NULL, NULL, '2024-03-14', NULL, 0, -1),"
      "(317, 6, '12:00:00', NULL, NULL, NULL, '2024-03-15', -1, NULL, -1),"
      "(318, 0, '12:00:00', NULL, NULL, NULL, '2024-03-15', 0, NULL, NULL),"
      "(319, NULL, '12:00:00', NULL, NULL, NULL, '2024-03-15', 0, 0, NULL),"
      "(320, -2, '12:00:00', NULL, NULL, NULL, '2024-03-15', 0, NULL, -1),"
      "(321, 7, '07:05:00', '15:00:00', '', '2024-03-15 15:00:00', '2024-03-15', 0, 0, 0)");
  InsertDeletedEntries("(300)");

  const ScriptOutcome outcome = MakeScript();
  EXPECT_TRUE(outcome.done);

  ExpectGoldenScript("attendance_pending.sql");
  EXPECT_EQ(EntryMarks(), (Strings{"314:-1/0", "315:-1/0", "316:-1/0", "317:NULL/-1",
                                   "318:NULL/NULL", "319:0/NULL", "320:NULL/-1", "321:-1/0"}));
  EXPECT_TRUE(DeletedEntries().empty());
  // Sources are counted, not rows: the pending entries are one and the deleted list is the other.
  EXPECT_EQ(outcome.sourceCount, 2);
  EXPECT_TRUE(Logged("MakeSQL ... (5) Employee_Item\r\n"));
}

TEST_F(CustomerAttendanceTest, DeletedEntriesAreRemovedEvenWithoutPendingEntries) {
  // This entry is already uploaded, so the deleted list is all the run has to send, and the
  // entry's marks must not change.
  InsertEntries("(400, 4, '09:00:00', NULL, NULL, NULL, '2024-03-15', 0, -1, 0)");
  InsertDeletedEntries("(41), (43), (42)");

  const ScriptOutcome outcome = MakeScript();
  EXPECT_TRUE(outcome.done);

  ExpectGoldenScript("attendance_deleted.sql");
  EXPECT_TRUE(DeletedEntries().empty());
  EXPECT_EQ(EntryMarks(), Strings{"400:-1/0"});
  EXPECT_EQ(outcome.sourceCount, 1);
}

TEST_F(CustomerAttendanceTest, ResendPeriodRemovesThePeriodFirstAndSendsItsRowsAgain) {
  run_.ResendPeriod = true;
  run_.DateFrom = "2024-03-01";
  run_.DateTo = "2024-03-02";
  // Sales 1300 and 1303 lie one day outside the period on either side and stay unmarked although
  // they are pending, while 1301 goes out again in spite of its mark. Both end dates belong to the
  // period.
  InsertCustomerSales(
      "(1300, 1, '2024-02-29', 10, 0, NULL),"
      "(1301, 8, '2024-03-02', 1000, 10, -1),"
      "(1302, 9, '2024-03-01', 2000, 20, NULL),"
      "(1303, 9, '2024-03-03', 3000, 30, NULL)");
  // Entry 501 is sent again whatever its marks. 503 is inside the period but still open, so a
  // resend holds it back just as a normal run does.
  InsertEntries(
      "(501, 2, '10:00:00', '18:00:00', NULL, '2024-03-01 18:00:00', '2024-03-01', 0, -1, -1),"
      "(502, 2, '10:00:00', NULL, NULL, NULL, '2024-03-03', 0, NULL, NULL),"
      "(503, 3, '10:00:00', NULL, NULL, NULL, '2024-03-02', -1, NULL, NULL)");
  InsertDeletedEntries("(77)");

  EXPECT_TRUE(MakeScript().done);

  ExpectGoldenScript("resend_customer_attendance.sql");
  EXPECT_EQ(CustomerMarks(), (Strings{"1300:NULL", "1301:-1", "1302:-1", "1303:NULL"}));
  EXPECT_EQ(EntryMarks(), (Strings{"501:-1/0", "502:NULL/NULL", "503:NULL/NULL"}));
  EXPECT_TRUE(DeletedEntries().empty());
}

// One case of the midway test: six source rows, and a trigger that blocks row 3. The trigger must
// be called refuse, because the test drops it by that name, and must raise the text refused, which
// the test looks for in the run log.
struct MidwayFailure {
  const char* name;
  bool config;            // the source is in config.mdb, else data.mdb
  const char* rows;       // SQL giving the source rows 1 to 6
  const char* refuse;     // a trigger that refuses the mark or delete of row 3
  const char* lineStart;  // the script lines that carry a row
  const char* beforeId;   // what stands before the row's number on them
  // The rows must come in ascending order, as the test compares them with an ordered list.
  const char* pending;    // SQL listing the rows not yet done
  const char* report;     // the exporter's error report
  const char* endLine;    // which a failed export does not log
};

// GoogleTest finds this overload through the namespace of the struct and prints the case's name
// instead of its raw bytes.
void PrintTo(const MidwayFailure& c, std::ostream* out) {
  *out << c.name;
}

class CustomerAttendanceMidwayTest : public CustomerAttendanceTest,
                                     public ::testing::WithParamInterface<MidwayFailure> {
 protected:
  std::string Database() const { return GetParam().config ? ConfigDb() : DataDb(); }
  Ids PendingIds() const {
    Ids ids;
    for (const std::string& id : Query(Database(), GetParam().pending))
      ids.push_back(std::stoi(id));
    return ids;
  }
  Ids WrittenIds() const { return ScriptIds(GetParam().lineStart, GetParam().beforeId); }
};

// Two runs over the same six rows: the first stops at row 3, the second runs without the trigger.
// Together their scripts must hold each row once, 1 and 2 in the first and 3 to 6 in the second.
TEST_P(CustomerAttendanceMidwayTest, RowsWrittenBeforeTheFailureStayDoneAndTheNextRunSendsTheRest) {
  const MidwayFailure& c = GetParam();
  Exec(Database(), c.rows);
  Exec(Database(), c.refuse);

  // The run still counts as done, because a refused row ends only the export it belongs to.
  EXPECT_TRUE(MakeScript().done);

  // Row 3's mark (or delete) did not stand, so its statement was cut from the
  // script again: the next run sends it once.
  EXPECT_EQ(WrittenIds(), (Ids{1, 2}));
  // Rows 4 to 6 were never refused, but the export stops at the first failure and leaves them
  // pending too.
  EXPECT_EQ(PendingIds(), (Ids{3, 4, 5, 6}));
  EXPECT_TRUE(Logged(c.report)) << RunLog();
  // The database's own message stands on the line after the report, indented by three blanks.
  EXPECT_TRUE(Logged("]\r\n   refused")) << RunLog();
  EXPECT_FALSE(Logged(c.endLine));
  // The summary export comes after the failed one, so this line and the END line show that the run
  // went on.
  EXPECT_TRUE(Logged("MakeSQL ... (6) DailyDataTB"));
  EXPECT_TRUE(Logged("MakeSQL ... END"));

  Exec(Database(), "DROP TRIGGER refuse");
  // The second run gets a script of its own, so WrittenIds then lists only what that run sent.
  run_.ScriptPath = folder_ / "20240315_150000.sql";
  EXPECT_TRUE(MakeScript().done);

  EXPECT_EQ(WrittenIds(), (Ids{3, 4, 5, 6}));
  EXPECT_TRUE(PendingIds().empty());
}

// RAISE(ABORT) undoes just the refused statement, so the changes made for rows 1 and 2 can stand.
// The pending queries use IS NOT because a plain comparison with NULL is not true and would leave
// out rows that were never marked. The attendance rows start with cc_upload -1, as changed
// entries, and lineStart picks their inserts alone. The first argument is left empty so that the
// suite gets no prefix, and the lambda at the end names each test after its case.
INSTANTIATE_TEST_SUITE_P(
    , CustomerAttendanceMidwayTest,
    ::testing::Values(
        MidwayFailure{
            "CustomerSaleMarkRefused", true,
            "WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < 6) "
            "INSERT INTO customer_selling_sum (ss_id, c_id, rdate, price) "
            "SELECT i, 1, '2024-03-15', 1000 FROM n",
            "CREATE TRIGGER refuse BEFORE UPDATE ON customer_selling_sum WHEN old.ss_id = 3 "
            "BEGIN SELECT RAISE(ABORT, 'refused'); END",
            "Insert Into CustomerSellingTB", "'김철수', ",
            "SELECT ss_id FROM customer_selling_sum WHERE c_upload IS NOT -1 ORDER BY ss_id",
            "<e>lib_FX_A->MakeSQL_CustomerSelling[Erl:=8, Eno:=",
            "MakeSQL ... (4) customer_selling_sum"},
        MidwayFailure{
            "AttendanceMarkRefused", false,
            "WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < 6) "
            "INSERT INTO Employee_Item (ei_id, e_id, time_in, rDate, cc_upload) "
            "SELECT i, 4, '09:00:00', '2024-03-15', -1 FROM n",
            "CREATE TRIGGER refuse BEFORE UPDATE ON Employee_Item WHEN old.ei_id = 3 "
            "BEGIN SELECT RAISE(ABORT, 'refused'); END",
            "Insert Into EmployeeItemTB", "'김철수', ",
            "SELECT ei_id FROM Employee_Item WHERE c_upload IS NOT -1 OR cc_upload IS NOT 0 "
            "ORDER BY ei_id",
            "<e>lib_FX_A->MakeSQL_EmployeeItem[Erl:=13, Eno:=", "MakeSQL ... (5) Employee_Item"},
        MidwayFailure{
            "DeletedEntryDeleteRefused", false,
            "INSERT INTO employee_item_deleted VALUES (1), (2), (3), (4), (5), (6)",
            "CREATE TRIGGER refuse BEFORE DELETE ON employee_item_deleted WHEN old.EI_ID = 3 "
            "BEGIN SELECT RAISE(ABORT, 'refused'); END",
            "Delete From EmployeeItemTB",
            "EI_ID  =", "SELECT EI_ID FROM employee_item_deleted ORDER BY EI_ID",
            "<e>lib_FX_A->MakeSQL_EmployeeItem[Erl:=13, Eno:=", "MakeSQL ... (5) Employee_Item"}),
    [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace ferrix::test
