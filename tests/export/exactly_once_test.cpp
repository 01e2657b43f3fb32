// What keeps every row at the head office exactly once and current: removals
// only with the rows that replace them, marks only for rows still as they
// were exported, one line per card payment, summaries of every touched day,
// and bad values that neither stop the export nor go out wrong.
#include <filesystem>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "export/export.h"
#include "export/mark_journal.h"
#include "support/shop_fixture.h"
#include "support/test_backend.h"
#include "sysutil/text_codec.h"

namespace ferrix::test {
namespace {

using Strings = std::vector<std::string>;

const char kCardColumns[] = "(s_id, \"date\", RDATE, card_kind, price_total, \"no\", c_upload)";

class ExactlyOnceTest : public ShopTest {
 protected:
  ExactlyOnceTest() { Exec(ConfigDb(), "INSERT INTO Credit_code VALUES ('BC', 3.0)"); }

  // Sales of the given days (one a day unless a day is repeated), numbered
  // from 1, each with one item, none uploaded yet.
  void InsertSales(const Strings& days) {
    for (size_t i = 0; i < days.size(); ++i) {
      const std::string id = std::to_string(i + 1);
      const std::string day = "'" + days[i] + "'";
      Exec(DataDb(), "INSERT INTO Selling (S_ID, rDate, time_modified, Price) VALUES (" + id +
                         ", " + day + ", " + day + " || ' 10:00:00', 1000);" +
                         "INSERT INTO Selling_Item (SI_ID, S_ID, Menu) VALUES (" + id + ", " + id +
                         ", '콜라')");
    }
  }

  // Lines of the script that begin with start.
  Strings Lines(const std::string& start) const {
    Strings lines;
    const std::string script = ScriptBytes();
    for (size_t begin = 0, end; (end = script.find("\r\n", begin)) != std::string::npos;
         begin = end + 2) {
      if (script.compare(begin, start.size(), start) == 0) {
        lines.push_back(script.substr(begin, end - begin));
      }
    }
    return lines;
  }

  // The days of the summaries in the script, in script order.
  Strings SummaryDays() const {
    Strings days;
    for (const std::string& line : Lines("Delete From DailyDataTB")) {
      days.push_back(line.substr(line.rfind("DD_RDATE = '") + 12, 10));
    }
    return days;
  }

  Strings SaleMarks() const {
    return Query(DataDb(),
                 "SELECT S_ID || ':' || ifnull(c_upload, 'NULL') || '/' || "
                 "ifnull(cc_upload, 'NULL') FROM Selling ORDER BY S_ID");
  }

  void NextRun(const std::string& name) { run_.ScriptPath = folder_ / name; }

  void Resend() {
    run_.ResendPeriod = true;
    run_.DateFrom = "2024-03-01";
    run_.DateTo = "2024-03-31";
  }
};

// A resend whose source cannot be opened, or that fails at a row (a row too
// long for the head office among them), sends none of its removals: the head
// office keeps the period as it had it.
TEST_F(ExactlyOnceTest, ResendThatCannotSendItsRowsSendsNoRemovalOfThem) {
  struct Case {
    const char* name;
    const char* breakIt;  // on data.mdb; empty: the file is gone
    std::string report;   // in the run log after the report's first line
  };
  run_.MaxStatementBytes = 4096;
  for (const Case& c :
       {Case{"data.mdb missing", "", "Object variable or With block variable not set"},
        Case{"third sale unreadable", "UPDATE Selling SET time_modified = NULL WHERE S_ID = 3",
             "Invalid use of Null"},
        Case{"third sale too long",
             "UPDATE Selling SET HISTORY = printf('%.*c', 5000, 'x') WHERE S_ID = 3",
             "Selling " + KeyName("S_ID", 3) + " not sent: statement of "}}) {
    SCOPED_TRACE(c.name);
    InsertSales({"2024-03-10", "2024-03-11", "2024-03-12", "2024-03-13"});
    Exec(ConfigDb(),
         "INSERT INTO customer_selling_sum (ss_id, c_id, rdate, price) VALUES (1, 1, "
         "'2024-03-10', 500)");
    if (*c.breakIt) {
      Exec(DataDb(), c.breakIt);
    } else {
      std::filesystem::rename(DataDb(), folder_ / "data.away");
    }
    Resend();

    MakeScript();

    EXPECT_EQ(Lines("Delete FROM SellingTB"), Strings{});
    EXPECT_EQ(Lines("Delete FROM Selling_ItemTB"), Strings{});
    EXPECT_EQ(Lines("Insert Into SellingTB"), Strings{});
    EXPECT_EQ(Lines("Delete FROM EmployeeItemTB").size(), *c.breakIt ? 1u : 0u);
    // The export that could read its source still replaced its period.
    EXPECT_EQ(Lines("Delete FROM CustomerSellingTB").size(), 1u);
    EXPECT_EQ(Lines("Insert Into CustomerSellingTB").size(), 1u);
    EXPECT_TRUE(Logged("<e>lib_FX_A->MakeSQL_Selling[Erl:=")) << RunLog();
    EXPECT_TRUE(Logged("]\r\n   " + c.report)) << RunLog();
    if (!*c.breakIt) std::filesystem::rename(folder_ / "data.away", DataDb());
    EXPECT_EQ(SaleMarks(), (Strings{"1:NULL/NULL", "2:NULL/NULL", "3:NULL/NULL", "4:NULL/NULL"}));
    Exec(DataDb(), "DELETE FROM Selling; DELETE FROM Selling_Item");
    Exec(ConfigDb(), "DELETE FROM customer_selling_sum");
    std::filesystem::remove(run_.ScriptPath);
  }
}

// The point-of-sale program changes sale 2 after the export read it and
// before its mark, with or without setting its change mark (which only means
// "changed after an upload"): the mark would hide the change, so sale 2 and
// the sale after it in its batch are cut from the script and stay for the
// next run, which sends each once, sale 2 as it is now.
TEST_F(ExactlyOnceTest, RowChangedAfterItWasReadIsLeftForTheNextRun) {
  struct Case {
    const char* name;
    const char* tillSets;
    const char* marksLeft;  // of sale 2 after the first run
  };
  for (const Case& c : {Case{"change mark set", "c_upload = 0, cc_upload = -1, ", "2:0/-1"},
                        Case{"change mark left alone", "", "2:NULL/NULL"}}) {
    SCOPED_TRACE(c.name);
    NextRun("20240315_143005.sql");
    InsertSales({"2024-03-15", "2024-03-15", "2024-03-15"});
    Exec(DataDb(), std::string("CREATE TRIGGER till AFTER UPDATE OF c_upload ON Selling ") +
                       "WHEN new.S_ID = 1 BEGIN UPDATE Selling SET Price = 2000, " + c.tillSets +
                       "time_modified = '2024-03-15 10:00:01' WHERE S_ID = 2; END");

    EXPECT_TRUE(MakeScript().done);

    ASSERT_EQ(Lines("Insert Into SellingTB").size(), 1u);
    EXPECT_NE(Lines("Insert Into SellingTB")[0].find(ToAnsi("'김철수', 1, ")), std::string::npos);
    EXPECT_EQ(SaleMarks(), (Strings{"1:-1/0", c.marksLeft, "3:NULL/NULL"}));
    EXPECT_TRUE(Logged("MakeSQL ... 바뀐 행 보류 ... Selling " + KeyName("S_ID", 2))) << RunLog();
    EXPECT_TRUE(Logged("MakeSQL ... (1) Selling")) << RunLog();

    Exec(DataDb(), "DROP TRIGGER till");
    NextRun("20240315_150000.sql");
    EXPECT_TRUE(MakeScript().done);

    const Strings inserts = Lines("Insert Into SellingTB");
    ASSERT_EQ(inserts.size(), 2u);
    EXPECT_NE(inserts[0].find("'0', '0', 2000, "), std::string::npos) << inserts[0];
    EXPECT_NE(inserts[1].find(ToAnsi("'김철수', 3, ")), std::string::npos) << inserts[1];
    EXPECT_EQ(SaleMarks(), (Strings{"1:-1/0", "2:-1/0", "3:-1/0"}));
    Exec(DataDb(), "DELETE FROM Selling; DELETE FROM Selling_Item");
    std::filesystem::remove(run_.ScriptPath);
    std::filesystem::remove(folder_ / "20240315_143005.sql");
  }
}

// A payment added to a sale changed after its upload is in both copies of
// Credit2: it goes out once, with the sale's card rows, and both copies are
// marked. So does one whose sale went out with it in a run cut short before
// the card payment export (its data.mdb copy is marked, sale 9), or one
// outside sales (s_id 0) whose copy is marked; the copies of those are read
// once, so the lookups between them must not disturb them.
TEST_F(ExactlyOnceTest, CardPaymentOfAChangedSaleGoesOutOnce) {
  InsertSales({"2024-03-15"});
  Exec(DataDb(), "UPDATE Selling SET c_upload = 0, cc_upload = -1");
  for (const std::string& db : {DataDb(), ConfigDb()}) {
    const std::string sentEarlier = db == DataDb() ? "-1" : "0";
    Exec(db, std::string("INSERT INTO Credit2 ") + kCardColumns +
                 " VALUES (1, '2403151000', '2024-03-15', 'BC', 1000, '1', -1),"
                 " (0, '2403151100', '2024-03-15', 'BC', 700, '6', 0),"
                 " (1, '2403151200', '2024-03-15', 'BC', 500, '2', 0),"
                 " (7, '2403151300', '2024-03-15', 'BC', 800, '3', 0),"
                 " (0, '2403151350', '2024-03-15', 'BC', 300, '5', " +
                 sentEarlier +
                 "),"
                 " (9, '2403151400', '2024-03-15', 'BC', 900, '4', " +
                 sentEarlier + ")");
  }

  EXPECT_TRUE(MakeScript().done);

  // The sale's two, the other sale's payment and the unsent one outside sales.
  const Strings cards = Lines("Insert Into CardItemTB");
  ASSERT_EQ(cards.size(), 4u);
  EXPECT_NE(cards[2].find("Values (0, "), std::string::npos);
  EXPECT_NE(cards[2].find(", 700, "), std::string::npos) << cards[2];
  EXPECT_NE(cards[3].find("Values (7, "), std::string::npos);
  EXPECT_EQ(Query(ConfigDb(), "SELECT c_upload FROM Credit2 ORDER BY rowid"),
            (Strings{"-1", "-1", "-1", "-1", "-1", "-1"}));
}

// A card fee table that cannot be read stops the export before the payment
// goes out with a wrong fee; the payment waits for a run that can read it.
// A kind without a fee row is written with fee 0.
TEST_F(ExactlyOnceTest, FeeTableThatCannotBeReadLeavesThePaymentForLater) {
  Exec(ConfigDb(), std::string("INSERT INTO Credit2 ") + kCardColumns +
                       " VALUES (1, '2403151000', '2024-03-15', 'BC', 1000, '1', 0),"
                       " (2, '2403151100', '2024-03-15', 'AMEX', 1000, '2', 0)");
  Exec(ConfigDb(), "ALTER TABLE Credit_code RENAME TO Credit_code_away");

  MakeScript();

  EXPECT_EQ(Lines("Insert Into CardItemTB"), Strings{});
  EXPECT_EQ(Query(ConfigDb(), "SELECT ifnull(c_upload, 'NULL') FROM Credit2 ORDER BY rowid"),
            (Strings{"0", "0"}));
  EXPECT_TRUE(Logged("<e>lib_FX_A->MakeSQL_Credit2[Erl:=5, Eno:=91]")) << RunLog();

  Exec(ConfigDb(), "ALTER TABLE Credit_code_away RENAME TO Credit_code");
  NextRun("20240315_150000.sql");
  EXPECT_TRUE(MakeScript().done);

  const Strings cards = Lines("Insert Into CardItemTB");
  ASSERT_EQ(cards.size(), 2u);
  EXPECT_NE(cards[0].find(", 1000, '3', 970, "), std::string::npos) << cards[0];
  EXPECT_NE(cards[1].find(", 1000, '0', 0, "), std::string::npos) << cards[1];
}

// Besides the business day of the run, the summary of every earlier day that
// the exported rows touch goes out once, in date order.
TEST_F(ExactlyOnceTest, SummariesOfEveryTouchedDayOnceEach) {
  InsertSales({"2024-03-12", "2024-03-14", "2024-03-12", "2024-03-15", "2024-03-14"});
  Exec(DataDb(),
       "INSERT INTO Employee_Item (ei_id, e_id, time_in, rDate) VALUES (1, 4, '09:00:00', "
       "'2024-03-09')");

  EXPECT_TRUE(MakeScript().done);

  EXPECT_EQ(SummaryDays(), (Strings{"2024-03-15", "2024-03-09", "2024-03-12", "2024-03-14"}));
  // A lost script is replaced by resending the days it covers.
  EXPECT_TRUE(
      Logged("MakeSQL ... 영업일 2024-03-09, 2024-03-12, 2024-03-14~2024-03-15 ... "
             "20240315_143005.sql"))
      << RunLog();

  NextRun("20240315_150000.sql");
  Exec(DataDb(), "UPDATE Selling SET c_upload = 0, cc_upload = -1, VOID = -1 WHERE S_ID = 3");
  EXPECT_TRUE(MakeScript().done);

  EXPECT_EQ(SummaryDays(), (Strings{"2024-03-15", "2024-03-12"}));
}

// A clock-in time that is no time goes out as it is stored, with a run-log
// line naming the entry; the entries after it are not held back.
TEST_F(ExactlyOnceTest, UnreadableClockInTimeGoesOutAsStored) {
  Exec(DataDb(),
       "INSERT INTO Employee_Item (ei_id, e_id, time_in, rDate) VALUES"
       " (1, 4, '9시 반', '2024-03-15'), (2, 4, '10:00:00', '2024-03-15')");

  EXPECT_TRUE(MakeScript().done);

  const Strings entries = Lines("Insert Into EmployeeItemTB");
  ASSERT_EQ(entries.size(), 2u);
  EXPECT_NE(FromAnsi(entries[0]).find(", 1, 4, '9시 반', "), std::string::npos);
  EXPECT_NE(entries[1].find(", 2, 4, '10:00', "), std::string::npos);
  EXPECT_TRUE(Logged("MakeSQL ... (5) Employee_Item 출근 시각 오류 ... EI_ID 1 '9시 반'"))
      << RunLog();
  EXPECT_EQ(Query(DataDb(), "SELECT c_upload FROM Employee_Item ORDER BY ei_id"),
            (Strings{"-1", "-1"}));
}

// A run cut short between the sync of a batch and the commit of its marks
// left them in the journal. The next run sets them when the script it names
// holds the whole batch, and otherwise cuts the script back to where the
// batch began; either way sale 1 reaches the head office once.
TEST_F(ExactlyOnceTest, BatchCutShortIsFinishedBeforeTheNextExport) {
  struct Case {
    const char* name;
    int64_t missingBytes;  // of the batch's lines, lost with the cut
  };
  for (const Case& c : {Case{"batch whole in the script", 0}, Case{"batch cut", 5}}) {
    SCOPED_TRACE(c.name);
    InsertSales({"2024-03-15", "2024-03-15"});
    const std::string cut = folder_ / "20240315_140000.sql";
    const std::string before = "Delete From DailyDataTB  Where DD_RDATE = '2024-03-14';\r\n";
    const std::string batch = "Insert Into SellingTB (SL_ID) Values (1);\r\n";
    WriteFile(cut, before + batch.substr(0, batch.size() - c.missingBytes));
    JournalBatch(run_.MarkJournalPath,
                 {DataDb(),
                  cut,
                  static_cast<int64_t>(before.size()),
                  static_cast<int64_t>((before + batch).size()),
                  {{"UPDATE \"Selling\" SET \"c_upload\" = ?, \"cc_upload\" = ? WHERE rowid = ?",
                    {Value(-1), Value(0), Value(1)}}}});

    EXPECT_TRUE(MakeScript().done);

    const bool whole = c.missingBytes == 0;
    EXPECT_EQ(ReadFile(cut), whole ? before + batch : before);
    EXPECT_EQ(Lines("Insert Into SellingTB").size(), whole ? 1u : 2u);
    EXPECT_EQ(SaleMarks(), (Strings{"1:-1/0", "2:-1/0"}));
    EXPECT_TRUE(Logged(whole ? "MakeSQL ... 끊긴 배치 표시 ... 20240315_140000.sql"
                             : "MakeSQL ... 끊긴 배치 제외 ... 20240315_140000.sql"))
        << RunLog();
    EXPECT_FALSE(std::filesystem::exists(folder_ / "MarkJournal.dat"));
    Exec(DataDb(), "DELETE FROM Selling; DELETE FROM Selling_Item");
    std::filesystem::remove(run_.ScriptPath);
  }
}

// A journal that is not whole was damaged from outside (it is replaced whole
// or not at all): it goes, with a line, and the export goes on.
TEST_F(ExactlyOnceTest, DamagedJournalIsDroppedWithALine) {
  InsertSales({"2024-03-15"});
  WriteFile(run_.MarkJournalPath, "12 /tmp/data.md");

  EXPECT_TRUE(MakeScript().done);

  EXPECT_TRUE(Logged("MakeSQL ... 배치 기록 손상, 삭제 ... " + run_.MarkJournalPath)) << RunLog();
  EXPECT_FALSE(std::filesystem::exists(run_.MarkJournalPath));
  EXPECT_EQ(Lines("Insert Into SellingTB").size(), 1u);
}

}  // namespace
}  // namespace ferrix::test
