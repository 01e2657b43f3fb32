// Whole upload scripts compared with hand-written expected files, and the
// marks read back from the shop databases after each run.
#include <gtest/gtest.h>

#include "export/export.h"
#include "support/shop_fixture.h"

namespace ferrix::test {
namespace {

using Strings = std::vector<std::string>;

// Each test fills the two shop databases, runs MakeScript once, compares the script with a named
// expected file, and reads the upload marks back through SaleMarks or CardMarks. Both checks are
// needed: a row that was marked beforehand looks the same after the run whether or not it was sent
// again, and only the script tells the two apart.
class GoldenTest : public ShopTest {
 protected:
  GoldenTest() {
    Exec(DataDb(), "INSERT INTO Set_Menu1 VALUES (1, '식사'), (4, 'Chef''s \\ Special')");
    // A start hour of 6 means that times before 06:00 belong to the previous business day. The
    // rates give the card payment test plain codes, codes with an apostrophe or a backslash, and a
    // rate that is NULL. The kind 외환, also used below, has no row at all.
    Exec(ConfigDb(),
         "INSERT INTO set_basic (jobtime_start) VALUES (6);"
         "INSERT INTO Credit_code VALUES ('BC', 3.0), ('KB', 2.5), ('Lotte''s', 3.5),"
         " ('Hana\\SK', NULL)");
  }

  // Item columns not given are NULL.
  void InsertItem(const std::string& db, const Row& row) { Insert(db, "Selling_Item", row); }

  // Builds one string per sale, id:c_upload/cc_upload, sorted by id. The ifnull calls matter
  // because joining text with NULL in SQLite makes the whole result NULL, which would lose the id
  // too; sale 303 of the resend test reads as 303:0/NULL.
  Strings SaleMarks() const {
    return Query(DataDb(),
                 "SELECT S_ID || ':' || ifnull(c_upload, 'NULL') || '/' || "
                 "ifnull(cc_upload, 'NULL') FROM Selling ORDER BY S_ID");
  }
  // Credit2 exists in both databases, so the caller names the one to read. Sorting by rowid gives
  // insertion order, which lets an expected list follow the VALUES rows one by one. A row whose
  // "no" is NULL shows as a dash, as in -:-1.
  Strings CardMarks(const std::string& database) const {
    return Query(database,
                 "SELECT ifnull(\"no\", '-') || ':' || ifnull(c_upload, 'NULL') FROM Credit2 "
                 "ORDER BY rowid");
  }
};

// Covers the two ways a sale can be pending: c_upload is NULL for 101 and 0 for 102. Neither has a
// cc_upload of -1, which separates them from the changed sale of the next test.
TEST_F(GoldenTest, PendingModeExportsNewSalesWithTheirItems) {
  // Values are SQL literals, so text brings its own quotes and 'O''Brien' is stored as O'Brien.
  // The figures agree with each other: 500 paid plus 20 discount makes the 520 total, and the 20
  // splits into 10 and 10. paper_no3 is an empty text while paper_no2 is not given, and the
  // modification date lies two days after rDate, which keeps the two dates distinguishable.
  Insert(DataDb(), "Selling",
         {{"S_ID", "101"},
          {"Class", "'홀'"},
          {"C_ID", "0"},
          {"ST_ID", "3"},
          {"Table", "'T-3'"},
          {"Name", "'O''Brien'"},
          {"CUSTOMER_NO", "2"},
          {"PAPER_NO", "'0001'"},
          {"paper_no3", "''"},
          {"no", "7"},
          {"include_vat", "-1"},
          {"include_service", "1"},
          {"Price", "500"},
          {"Price_Tot", "520"},
          {"price_payment", "500"},
          {"Price_Discount", "20"},
          {"str_discount", "'단골 \\ 할인'"},
          {"price_menu_discount", "10"},
          {"price_customer_discount", "10"},
          {"price_credit", "0"},
          {"price_card", "500"},
          {"card_class", "'BC'"},
          {"price_first_payment", "0"},
          {"price_ticket", "0"},
          {"price_free_gift", "0"},
          {"price_coupon", "0"},
          {"Price_Service", "60"},
          {"Price_Service_org", "50"},
          {"price_return", "0"},
          {"price_vat", "45"},
          {"price_gratuity", "0"},
          {"price_payout", "0"},
          {"IS_JOIN", "0"},
          {"HISTORY", "'a''b'"},
          {"rDate", "'2024-03-15'"},
          {"time_modified", "'2024-03-17 09:05:03'"},
          {"CUSTOMER_NO_Male", "1"},
          {"CUSTOMER_NO_Female", "1"},
          {"CUSTOMER_NO_Age", "'30대'"},
          {"VOID", "0"},
          {"c_upload", "NULL"},
          {"cc_upload", "0"}});
  // Takes other flag values than sale 101: include_vat 1 against -1, include_service -1 against 1,
  // IS_JOIN and VOID -1 against 0. Being void does not hold the sale back, as its mark becomes -1.
  // It also fills the change_ columns and leaves out Table, card_class, HISTORY and cc_upload.
  Insert(DataDb(), "Selling",
         {{"S_ID", "102"},
          {"Class", "'포장'"},
          {"C_ID", "57"},
          {"ST_ID", "0"},
          {"Name", "'이영희'"},
          {"CUSTOMER_NO", "1"},
          {"PAPER_NO", "'0002'"},
          {"no", "8"},
          {"include_vat", "1"},
          {"include_service", "-1"},
          {"Price", "12000"},
          {"Price_Tot", "12000"},
          {"price_payment", "12000"},
          {"Price_Discount", "0"},
          {"price_menu_discount", "0"},
          {"price_customer_discount", "0"},
          {"price_credit", "12000"},
          {"price_card", "0"},
          {"price_first_payment", "0"},
          {"price_ticket", "0"},
          {"price_free_gift", "0"},
          {"price_coupon", "0"},
          {"price_return", "0"},
          {"price_vat", "1091"},
          {"price_gratuity", "0"},
          {"price_payout", "0"},
          {"IS_JOIN", "-1"},
          {"rDate", "'2024-03-14'"},
          {"time_modified", "'2024-03-15 23:59:59'"},
          {"CUSTOMER_NO_Male", "0"},
          {"CUSTOMER_NO_Female", "1"},
          {"change_name", "'김사장'"},
          {"change_cause", "'가격 수정'"},
          {"time_modified2", "'2024-03-15 23:00:00'"},
          {"CUSTOMER_NO_Party", "'2인'"},
          {"VOID", "-1"},
          {"c_upload", "0"}});
  // Starts at -1/0, the state in which an exported sale ends. Sending it again would not change
  // its marks and would show only in the script.
  Insert(DataDb(), "Selling",
         {{"S_ID", "100"},
          {"rDate", "'2024-03-13'"},
          {"time_modified", "'2024-03-13 12:00:00'"},
          {"c_upload", "-1"},
          {"cc_upload", "0"}});
  // Two portions at 8000 give the amount_price of 16000, so unit price and amount cannot be
  // mistaken for each other. The flags use two different non-zero values, -1 for is_service and 1
  // for is_cutting.
  InsertItem(DataDb(), {{"SI_ID", "1001"},
                        {"S_ID", "101"},
                        {"ST_ID", "3"},
                        {"SM1_ID", "1"},
                        {"SM2_ID", "11"},
                        {"SM3_ID", "101"},
                        {"Menu", "'김치찌개'"},
                        {"no", "2"},
                        {"cancel_no", "0"},
                        {"selling_price", "8000"},
                        {"amount_cost", "6400"},
                        {"amount_price", "16000"},
                        {"amount_discount", "0"},
                        {"Class", "'홀'"},
                        {"Name", "'O''Brien'"},
                        {"is_package", "0"},
                        {"is_first_payment", "0"},
                        {"is_cancel", "0"},
                        {"is_service", "-1"},
                        {"is_cutting", "1"},
                        {"time_modified", "'2024-03-15 12:01:02'"},
                        {"rDate", "'2024-03-15'"},
                        {"price_change_item", "-500"},
                        {"origincomp", "'국내산'"},
                        {"is_ticket", "0"},
                        {"VOID", "0"}});
  // SM1_ID 9 has no row in Set_Menu1, and several columns such as amount_cost, Class and
  // origincomp are left out and so NULL. Neither gap stops the export, since the sale ends up
  // marked.
  InsertItem(DataDb(), {{"SI_ID", "1002"},
                        {"S_ID", "101"},
                        {"ST_ID", "3"},
                        {"SM1_ID", "9"},
                        {"SM2_ID", "91"},
                        {"SM3_ID", "901"},
                        {"Menu", "'Mom''s \\ Pasta'"},
                        {"no", "1"},
                        {"selling_price", "15000"},
                        {"amount_price", "15000"},
                        {"amount_discount", "500"},
                        {"class_str", "'세트'"},
                        {"is_package", "-1"},
                        {"is_cancel", "0"},
                        {"is_service", "0"},
                        {"is_cutting", "0"},
                        {"time_modified", "'2024-03-15 12:03:00'"},
                        {"rDate", "'2024-03-15'"},
                        {"is_ticket", "0"},
                        {"VOID", "0"}});
  // SM1_ID 4 matches the Set_Menu1 row whose name holds an apostrophe and a backslash.
  InsertItem(DataDb(), {{"SI_ID", "1003"},
                        {"S_ID", "102"},
                        {"ST_ID", "0"},
                        {"SM1_ID", "4"},
                        {"SM2_ID", "41"},
                        {"SM3_ID", "401"},
                        {"Menu", "'불고기 정식'"},
                        {"no", "1"},
                        {"cancel_no", "0"},
                        {"selling_price", "12000"},
                        {"amount_cost", "6000"},
                        {"amount_price", "12000"},
                        {"amount_discount", "0"},
                        {"Class", "'포장'"},
                        {"Name", "'이영희'"},
                        {"is_package", "-1"},
                        {"is_first_payment", "0"},
                        {"is_cancel", "0"},
                        {"is_service", "0"},
                        {"is_cutting", "0"},
                        {"time_modified", "'2024-03-14 20:10:00'"},
                        {"rDate", "'2024-03-14'"},
                        {"price_change_item", "0"},
                        {"is_ticket", "0"},
                        {"VOID", "0"}});
  // A card payment of a new sale is left to the card payment export.
  Insert(DataDb(), "Credit2",
         {{"s_id", "101"},
          {"date", "'2403151200'"},
          {"RDATE", "'2024-03-15'"},
          {"card_kind", "'BC'"},
          {"price_total", "500"},
          {"no", "'10001'"},
          {"c_upload", "0"}});

  // An exporter that fails midway is logged and can still leave done true, so the script and the
  // marks below are the real proof of success.
  EXPECT_TRUE(MakeScript().done);

  ExpectGoldenScript("pending_new_sales.sql");
  // 101 went from NULL and 102 from 0 to -1, and 102 received a cc_upload of 0 although none was
  // inserted.
  EXPECT_EQ(SaleMarks(), (Strings{"100:-1/0", "101:-1/0", "102:-1/0"}));
  EXPECT_EQ(CardMarks(DataDb()), (Strings{"10001:0"}));
}

// A c_upload of 0 beside a cc_upload of -1 is what makes 201 a changed sale. Its card rows in the
// data database go out along with it, which does not happen for a new sale.
TEST_F(GoldenTest, ChangedSaleIsRemovedThenSentWithEveryCardRow) {
  // The price of 16000 and the discount of 1000 make up the 17000 total. Name and change_cause
  // each store a single backslash.
  Insert(DataDb(), "Selling",
         {{"S_ID", "201"},
          {"Class", "'홀'"},
          {"C_ID", "0"},
          {"ST_ID", "5"},
          {"Table", "'T-5'"},
          {"Name", "'박\\준'"},
          {"CUSTOMER_NO", "3"},
          {"PAPER_NO", "'0003'"},
          {"paper_no2", "'0003-1'"},
          {"no", "9"},
          {"include_vat", "-1"},
          {"include_service", "0"},
          {"Price", "16000"},
          {"Price_Tot", "17000"},
          {"price_payment", "16000"},
          {"Price_Discount", "1000"},
          {"price_menu_discount", "1000"},
          {"price_customer_discount", "0"},
          {"price_credit", "0"},
          {"price_card", "16000"},
          {"card_class", "'BC'"},
          {"price_first_payment", "0"},
          {"price_ticket", "0"},
          {"price_free_gift", "0"},
          {"price_coupon", "0"},
          {"Price_Service", "0"},
          {"Price_Service_org", "500"},
          {"price_return", "0"},
          {"price_vat", "1455"},
          {"price_gratuity", "0"},
          {"price_payout", "0"},
          {"IS_JOIN", "0"},
          {"HISTORY", "'수정 1회'"},
          {"rDate", "'2024-03-15'"},
          {"time_modified", "'2024-03-15 18:20:00'"},
          {"CUSTOMER_NO_Male", "2"},
          {"CUSTOMER_NO_Female", "1"},
          {"change_name", "'김사장'"},
          {"change_cause", "'card\\cancel'"},
          {"time_modified2", "'2024-03-15 18:25:00'"},
          {"VOID", "0"},
          {"c_upload", "0"},
          {"cc_upload", "-1"}});
  InsertItem(DataDb(), {{"SI_ID", "2001"},
                        {"S_ID", "201"},
                        {"ST_ID", "5"},
                        {"SM1_ID", "1"},
                        {"SM2_ID", "12"},
                        {"SM3_ID", "103"},
                        {"Menu", "'불고기 정식'"},
                        {"no", "1"},
                        {"cancel_no", "0"},
                        {"selling_price", "12000"},
                        {"amount_cost", "5400"},
                        {"amount_price", "12000"},
                        {"amount_discount", "1000"},
                        {"Class", "'홀'"},
                        {"Name", "'박\\준'"},
                        {"is_package", "0"},
                        {"is_first_payment", "0"},
                        {"is_cancel", "0"},
                        {"is_service", "0"},
                        {"is_cutting", "0"},
                        {"time_modified", "'2024-03-15 18:00:00'"},
                        {"rDate", "'2024-03-15'"},
                        {"price_change_item", "0"},
                        {"origincomp", "'호주산'"},
                        {"is_ticket", "0"},
                        {"VOID", "0"}});
  // Lists 17 columns, and each VALUES row must supply them in this order. The resend and card
  // payment tests use a list of 16 that stops at c_upload.
  const std::string cardColumns =
      "(s_id, \"date\", RDATE, card_kind, card_name, offer_name, price_total, card_no, \"no\","
      " is_cancel, kind, kind2, is_credit, void, SignName, c_upload, cc_upload)";
  // Four rows belong to sale 201 and show what does not hold a row back: an amount of 0, a
  // negative amount, a NULL "no", and a c_upload that is already -1. The row of sale 202 lies
  // between them and shows that the selection goes by s_id.
  Exec(DataDb(),
       "INSERT INTO Credit2 " + cardColumns +
           " VALUES"
           " (201, '2403151820', '2024-03-15', 'BC', '비씨카드', 'BC''s', 10000, '4518-****',"
           "  '30001', 0, 1, 1, 0, 0, '홍길동', 0, -1),"
           " (201, '2403151821', '2024-03-15', '외환', NULL, NULL, 0, NULL, NULL, 0, 1, 1, 0, 0,"
           "  '-1', NULL, NULL),"
           " (202, '2403151830', '2024-03-15', 'BC', NULL, NULL, 700, NULL, '30009', 0, 1, 1, 0, 0,"
           "  NULL, 0, NULL),"
           " (201, '2403151822', '2024-03-15', 'BC', '비씨카드', '', -5000, '4518-****', '30002',"
           "  -1, 1, 2, 0, 0, NULL, 0, NULL),"
           " (201, '24031518', '2024-03-14', 'KB', 'KB국민', 'KB', 3000, '9410-****', '30003',"
           "  0, 3, 1, -1, 0, '2', -1, NULL)");

  EXPECT_TRUE(MakeScript().done);

  ExpectGoldenScript("changed_sale.sql");
  // The run turns 0/-1 into -1/0, so the sign of a change is cleared together with setting the
  // upload mark.
  EXPECT_EQ(SaleMarks(), (Strings{"201:-1/0"}));
  // Only 30009, the row of sale 202, keeps its 0.
  EXPECT_EQ(CardMarks(DataDb()), (Strings{"30001:-1", "-:-1", "30009:0", "30002:-1", "30003:-1"}));
}

// The period selects by rDate with both ends included, whatever the marks say: 301 is marked
// already, 302 has no marks, and both end at -1/0. Sale 303 is pending but dated one day after the
// period, and stays untouched.
TEST_F(GoldenTest, ResendModeRemovesThePeriodAndSendsEverySaleOfItAgain) {
  // The dates below count only together with this flag, because a pending run replaces them with
  // the business day.
  run_.ResendPeriod = true;
  run_.DateFrom = "2024-03-01";
  run_.DateTo = "2024-03-02";
  Insert(DataDb(), "Selling",
         {{"S_ID", "301"},
          {"Class", "'배달'"},
          {"C_ID", "12"},
          {"ST_ID", "0"},
          {"Name", "'김민수'"},
          {"CUSTOMER_NO", "1"},
          {"PAPER_NO", "'0010'"},
          {"no", "1"},
          {"include_vat", "-1"},
          {"include_service", "0"},
          {"Price", "7000"},
          {"Price_Tot", "7000"},
          {"price_payment", "7000"},
          {"Price_Discount", "0"},
          {"price_menu_discount", "0"},
          {"price_customer_discount", "0"},
          {"price_credit", "0"},
          {"price_card", "0"},
          {"price_first_payment", "0"},
          {"price_ticket", "0"},
          {"price_free_gift", "0"},
          {"price_coupon", "0"},
          {"Price_Service", "0"},
          {"Price_Service_org", "0"},
          {"price_return", "0"},
          {"price_vat", "636"},
          {"price_gratuity", "0"},
          {"price_payout", "0"},
          {"IS_JOIN", "0"},
          {"rDate", "'2024-03-01'"},
          {"time_modified", "'2024-03-02 10:00:00'"},
          {"CUSTOMER_NO_Male", "1"},
          {"CUSTOMER_NO_Female", "0"},
          {"VOID", "0"},
          {"c_upload", "-1"},
          {"cc_upload", "-1"}});
  // Only the id and the dates are given, so the export has to cope with a sale that is otherwise
  // empty. Its time_modified already lies past the period, which shows that rDate decides.
  Insert(DataDb(), "Selling",
         {{"S_ID", "302"}, {"rDate", "'2024-03-02'"}, {"time_modified", "'2024-03-03 00:00:00'"}});
  Insert(DataDb(), "Selling",
         {{"S_ID", "303"},
          {"rDate", "'2024-03-03'"},
          {"time_modified", "'2024-03-03 09:00:00'"},
          {"c_upload", "0"}});
  // The SM3_ID of 301 equals the sale's id by coincidence; the item belongs to its sale through
  // S_ID.
  InsertItem(DataDb(), {{"SI_ID", "3001"},
                        {"S_ID", "301"},
                        {"ST_ID", "0"},
                        {"SM1_ID", "3"},
                        {"SM2_ID", "31"},
                        {"SM3_ID", "301"},
                        {"Menu", "'콜라'"},
                        {"no", "2"},
                        {"cancel_no", "0"},
                        {"selling_price", "2000"},
                        {"amount_cost", "1400"},
                        {"amount_price", "4000"},
                        {"amount_discount", "0"},
                        {"Class", "'배달'"},
                        {"Name", "'김민수'"},
                        {"is_package", "0"},
                        {"is_first_payment", "-1"},
                        {"is_cancel", "0"},
                        {"is_service", "0"},
                        {"is_cutting", "0"},
                        {"time_modified", "'2024-03-01 19:30:00'"},
                        {"rDate", "'2024-03-01'"},
                        {"price_change_item", "0"},
                        {"is_ticket", "-1"},
                        {"VOID", "0"}});
  // The changed sale's card row is not sent by the sales export in resend mode.
  Insert(DataDb(), "Credit2",
         {{"s_id", "301"},
          {"date", "'2403011200'"},
          {"RDATE", "'2024-03-01'"},
          {"card_kind", "'BC'"},
          {"price_total", "5000"},
          {"no", "'40001'"},
          {"c_upload", "0"}});
  const std::string cardColumns =
      "(s_id, \"date\", RDATE, card_kind, card_name, offer_name, price_total, card_no, \"no\","
      " is_cancel, kind, kind2, is_credit, void, SignName, c_upload)";
  // Each row tests one condition: 40004 has s_id 0 and is marked all the same, 40002 has an amount
  // of 0 and is passed over, 40003 is dated after the period, and 40001 is marked already. A
  // second 40001 lies in the data database and must keep its 0.
  Exec(
      ConfigDb(),
      "INSERT INTO Credit2 " + cardColumns +
          " VALUES"
          " (0, '2403020930', '2024-03-02', 'KB', 'KB국민', 'KB', 2000, NULL, '40004', 0, 3, 1, -1,"
          "  0, NULL, NULL),"
          " (302, '2403021000', '2024-03-02', 'BC', NULL, NULL, 0, NULL, '40002', 0, 1, 1, 0, 0,"
          "  NULL, NULL),"
          " (303, '2403031000', '2024-03-03', 'BC', NULL, NULL, 1000, NULL, '40003', 0, 1, 1, 0, 0,"
          "  NULL, NULL),"
          " (301, '2403011200', '2024-03-01', 'BC', '비씨카드', NULL, 5000, '4518-****', '40001',"
          "  0, 1, 1, 0, 0, 'O''Brien', -1)");

  EXPECT_TRUE(MakeScript().done);

  ExpectGoldenScript("resend_period.sql");
  EXPECT_EQ(SaleMarks(), (Strings{"301:-1/0", "302:-1/0", "303:0/NULL"}));
  EXPECT_EQ(CardMarks(DataDb()), (Strings{"40001:0"}));
  // The -1 of 40001 was there from the start, so only the script can show that it was sent again.
  EXPECT_EQ(CardMarks(ConfigDb()), (Strings{"40004:-1", "40002:NULL", "40003:NULL", "40001:-1"}));
}

// Of the unmarked rows, those with an amount above 0 get marked: 100, 8000, 10000 and 3000. A void
// or cancelled row is not excluded for that alone, as 50006 and 50007 show, while 50004 with its
// amount of -3000 stays behind.
TEST_F(GoldenTest, CardPaymentsOfConfigAreSentInDateOrderWithTheirFeeRates) {
  const std::string cardColumns =
      "(s_id, \"date\", RDATE, card_kind, card_name, offer_name, price_total, card_no, \"no\","
      " is_cancel, kind, kind2, is_credit, void, SignName, c_upload)";
  // Insertion order differs from date order: 50001 ends in 1300 and comes before 50002, which ends
  // in 1100. By date the newly marked rows run 50002, 50001, 50006, 50007. Their kinds reach each
  // rate situation: BC has 3.0, Lotte's 3.5, Hana\SK a NULL rate, and 외환 no row in Credit_code.
  Exec(
      ConfigDb(),
      "INSERT INTO Credit2 " + cardColumns +
          " VALUES"
          " (401, '2403151300', '2024-03-15', 'BC', '비씨카드', 'BC''s', 100, '1111', '50001', 0, "
          "1,"
          "  1, 0, 0, '홍길동', NULL),"
          " (402, '2403151100', '2024-03-15', '외환', '외환카드', NULL, 8000, '2222', '50002', 0, "
          "1,"
          "  1, 0, 0, 'Kim''s \\ sign', 0),"
          " (403, '2403151200', '2024-03-15', 'BC', NULL, NULL, 0, NULL, '50003', 0, 1, 1, 0, 0,"
          "  NULL, NULL),"
          " (404, '2403151000', '2024-03-15', 'BC', NULL, NULL, -3000, NULL, '50004', -1, 1, 2, 0,"
          "  0, NULL, NULL),"
          " (405, '2403150900', '2024-03-15', 'BC', NULL, NULL, 5000, NULL, '50005', 0, 1, 1, 0, 0,"
          "  NULL, -1),"
          " (406, '2403151400', '2024-03-15', 'Lotte''s', '롯데', 'Lotte', 10000, '3333', '50006',"
          "  0, 1, 1, 0, -1, NULL, 0),"
          " (407, '2403151500', '2024-03-15', 'Hana\\SK', '하나', NULL, 3000, NULL, '50007', -1, 1,"
          "  2, 0, 0, '', NULL)");

  EXPECT_TRUE(MakeScript().done);

  ExpectGoldenScript("card_payments.sql");
  // 50005 came in as -1, so its mark does not tell whether it was sent.
  EXPECT_EQ(CardMarks(ConfigDb()), (Strings{"50001:-1", "50002:-1", "50003:NULL", "50004:NULL",
                                            "50005:-1", "50006:-1", "50007:-1"}));
  // The kind whose rate is null is reported and sent with rate 0.
  EXPECT_NE(RunLog().find("<e>lib_FX_A->Rate_call[Erl:=3, Eno:=94]\r\n   Invalid use of Null"),
            std::string::npos);
}

}  // namespace
}  // namespace ferrix::test
