// The shop layout, checked through the database layer on shops made by
// tools/make_shop.py: every query the uploader sends opens, finds rows and
// carries the columns its reader takes; a demo day gives settlement figures;
// the rows the exporters mark or delete can be marked and deleted.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstdlib>
#include <memory>
#include <ostream>
#include <string>
#include <variant>
#include <vector>

#include "db/convert.h"
#include "db/jet.h"
#include "log/log.h"
#include "support/temp_folder.h"
#include "sysutil/text_codec.h"

namespace ferrix {
namespace {

// Constants in a file are initialised from top to bottom, and the query texts below copy these two
// dates. They must stay above their users, or those would read strings not yet constructed.
const std::string kFrom = "2009-03-12";
// This is both the last day of the demo shop and the day of the settlement queries. kDayFilter
// repeats it by hand as 09.03.14, so the two must change together; with three days of sales, kFrom
// has to lie two days earlier.
const std::string kTo = "2009-03-14";

// The demo shop has sales from kFrom to kTo; its sale 1 is paid by card.
const std::string kDemoArguments = "--days 3 --end-date " + kTo + " --seed 7";

// The folder is quoted for the shell but the arguments are not, so that they split into words; a
// value with blanks needs its own quotes from the caller. Normal output is dropped while error
// output still appears. Any exit status but 0 counts as failure.
bool MakeShop(const std::string& folder, const std::string& arguments) {
  const std::string command = "/usr/bin/python3 " FERRIX_SOURCE_DIR
                              "/tools/make_shop.py --folder '" +
                              folder + "' " + arguments + " > /dev/null";
  return std::system(command.c_str()) == 0;
}

struct BuiltShop {
  // Must stay before built: members are initialised in declared order, and built runs the script
  // on this folder.
  test::TempFolder folder;
  bool built;
  explicit BuiltShop(const std::string& arguments) : built(MakeShop(folder.path(), arguments)) {}
};

// Built once for the tests that only read it.
const BuiltShop& DemoShop() {
  // Built on the first call, so a run that selects none of its tests does not pay for it. A failed
  // build is remembered in built, which each user asserts before opening anything.
  static const BuiltShop shop(kDemoArguments);
  return shop;
}

struct OpenedSource {
  // Declared before the recordset, so that it is destroyed after the recordset opened on it.
  std::unique_ptr<Database> database;
  std::unique_ptr<Recordset> recordset;
  bool opened = false;
};

// Opens a source on "data", "config" or "outgo" (.mdb) of the shop folder.
OpenedSource Open(const std::string& folder, const std::string& database, const std::string& source,
                  int type = dbOpenDynaset) {
  // If the database does not open, the recordset is not tried and opened stays false. Callers must
  // check opened before they use the recordset, which may be null.
  OpenedSource result;
  if (JetOpenDB(result.database, folder + "/" + database + ".mdb", "")) {
    result.opened = JetOpenRST(result.database.get(), result.recordset, source, type);
  }
  return result;
}

int64_t RowCount(const std::string& folder, const std::string& database, const std::string& source,
                 int type = dbOpenDynaset) {
  OpenedSource opened = Open(folder, database, source, type);
  // -1 sets a source that failed to open apart from one that opened without rows, which gives 0.
  return opened.opened ? opened.recordset->RecordCount() : -1;
}

// The uploader's query texts, pieced together as the exporters and the
// settlement build them, for the period kFrom to kTo and the day kTo.

const std::string kSalesPeriod = std::string("SELECT * FROM Selling ") + " Where rDate >= #" +
                                 kFrom + "#" + "   And rDate <= #" + kTo + "#" +
                                 " Order By rDate, s_ID";
// A row never marked may hold null instead of 0, and a comparison with null is not true, so both
// are asked for.
const std::string kSalesPending = std::string("SELECT * FROM Selling") +
                                  " WHERE (c_upload = 0 Or c_upload is null)" +
                                  " Order By rDate, s_ID";
// The left join keeps items whose sm1_id has no match in Set_Menu1; their MenuName is then null.
const std::string kSaleItems =
    std::string("SELECT Selling_Item.*, Set_Menu1.name as MenuName") +
    "  FROM Selling_Item Left Join Set_Menu1 ON Selling_Item.sm1_id = Set_Menu1.sm1_id " +
    " WHERE s_id = " + "1";

// The date column is text, cut up by position: 0903121100 gives days "2009.03" and daytime
// "09.03.12 11:00". The text ends in a comma, so whatever is appended must go on with the column
// list.
const std::string kCardHead =
    std::string(
        "SELECT s_id, '20' & Left([date],2) & '.' & Mid([date],3,2) AS days, RDATE AS DAY, ") +
    "       Left([date],2) & '.' & Mid([date],3,2) & '.' & Mid([date],5,2) & ' ' & "
    "Mid([date],7,2) & ':' & Mid([date],9,2) AS daytime," +
    "       card_kind, card_name, offer_name, price_total AS price_cards, card_no as cardno, ";
// Sale 1 is the one known to be paid by card. Unlike the two payment queries below, this one also
// selects cc_upload.
const std::string kSaleCards =
    kCardHead +
    "       [no] as sNo, is_cancel, kind, kind2, is_credit, c_upload, void, SignName, cc_upload" +
    "  FROM Credit2 " + " Where s_id=" + "1";
// Both ends of the period belong to it, so payments of kFrom and of kTo are included.
const std::string kCardPaymentsPeriod =
    kCardHead + "       [no] as sNo, is_cancel, kind, kind2, is_credit, c_upload, void, signname" +
    "  FROM Credit2 " + " Where price_total > 0" + "   And rdate >= #" + kFrom + "#" +
    "   And rdate <= #" + kTo + "#" + " Order By Date";
// The parentheses keep the Or together. And binds tighter, so without them a row with a null mark
// would pass whatever its price_total.
const std::string kCardPaymentsPending =
    kCardHead + "       [no] as sNo, is_cancel, kind, kind2, is_credit, c_upload, void, SignName" +
    "  FROM Credit2 " + " Where price_total > 0" + "   And (c_upload = 0 Or c_upload is null) " +
    " Order By Date";

const std::string kCustomerSalesPeriod =
    std::string("SELECT ss_id, c_id, rdate, price, mileage, c_upload") +
    "  FROM customer_selling_sum " + " Where rdate >= #" + kFrom + "#" + "   And rdate <= #" + kTo +
    "#" + " Order By ss_id";
const std::string kCustomerSalesPending =
    std::string("SELECT ss_id, c_id, rdate, price, mileage, c_upload") +
    "  FROM customer_selling_sum " + " Where ( c_upload = 0 or c_upload is null ) " +
    " Order By ss_id";

// Begins with And, so it can only follow a Where condition. The parentheses around the Or are
// needed for the same reason as in the card query: otherwise the conditions on both sides would
// each apply to just one half of it.
const std::string kAttendanceTail = std::string("   And (is_serving = 0 or is_serving is null) ") +
                                    "   And e_id > 0" + " Order By ei_id";
const std::string kAttendancePeriod = std::string("SELECT * From Employee_Item ") +
                                      " Where rdate >= #" + kFrom + "#" + "   And rdate <= #" +
                                      kTo + "#" + kAttendanceTail;
// The condition on c_upload needs its own parentheses because the tail adds further And conditions
// to it.
const std::string kAttendancePending = std::string("SELECT * From Employee_Item ") +
                                       " Where ( c_upload = 0 or c_upload is null ) " +
                                       kAttendanceTail;

// Access SQL writes date literals between number signs.
const std::string kRdateFilter = "WHERE rdate = #" + kTo + "#";
// Here day is text in the form yy.mm.dd, not a date, so kTo cannot be pasted in.
const std::string kDayFilter = "WHERE day = '09.03.14'";

const std::string kDayCounters = "SELECT * FROM set_basic3 " + kRdateFilter;
const std::string kCreditReceived = "SELECT * FROM qryRstCredit " + kRdateFilter;
const std::string kTicketsSold = "SELECT * FROM qryRstTicket " + kRdateFilter;
const std::string kFreeGifts = "SELECT * FROM qryRstFreeGift " + kRdateFilter;
const std::string kBookings = "SELECT * FROM booking WHERE indate = #" + kTo + "#";
// The three card queries share day and kind but do not overlap: this one takes rows that belong to
// a sale (s_id above 0), the next two take rows with s_id 0 and divide them by whether kind2 is 2.
const std::string kCardSales =
    "SELECT * FROM qryCardItem " + kDayFilter +
    " AND (kind<>3) AND(kind2<>2 AND is_cancel=False) AND s_id>0 AND is_credit=false";
const std::string kCardPayments = "SELECT * FROM qryCardItem " + kDayFilter +
                                  " AND (kind<>3) AND (kind2<>2 AND is_cancel=False) AND s_id=0";
const std::string kCardCancels = "SELECT * FROM qryCardItem " + kDayFilter +
                                 " AND (kind<>3) AND (kind2=2 AND is_cancel=False) AND s_id=0";
const std::string kCreditSettled = "SELECT * FROM qryRstCreditTerminate " + kRdateFilter;
const std::string kDaySales = "SELECT * FROM selling " + kRdateFilter;
const std::string kServiceItems =
    "SELECT * FROM selling_item " + kRdateFilter + " AND is_service=True";
const std::string kItemSums = "SELECT * FROM qryRstSellingItemSum " + kRdateFilter;
const std::string kSaleSums = "SELECT * FROM qryRstSelling " + kRdateFilter;
const std::string kGrossSales = "SELECT * FROM qryRstSum " + kRdateFilter;
// A Sum without grouping gives one row even when nothing matches, and its value is then null. For
// the four outgo queries a row count above 0 therefore proves little; the test of the settlement
// figures is what shows that rows matched.
const std::string kOutlay = "SELECT Sum(price) as JiGeupAekS FROM outgo_item " + kRdateFilter +
                            " AND (etc_type=1 OR etc_type=2 OR etc_type=4) ";
const std::string kOutlayPaid = "SELECT Sum(JiGeupAek) as JiGeupAekS FROM outgo_item " +
                                kRdateFilter + " AND (etc_type=3 OR etc_type=5) ";
// The type lists overlap on purpose of the figures: types 2 and 3 count here and also in one of
// the two outlay sums, type 2 there by price and type 3 by JiGeupAek.
const std::string kCashOut = "SELECT Sum(JiGeupAek) as JiGeupAekS FROM outgo_item " + kRdateFilter +
                             " AND (etc_type=2 OR etc_type=3 OR etc_type=6) ";
const std::string kCashIn =
    "SELECT Sum(price) as prices FROM outgo_item " + kRdateFilter + " AND (etc_type=9)";

using Columns = std::vector<std::string>;

const Columns kSellingColumns = {"S_ID",
                                 "Class",
                                 "C_ID",
                                 "ST_ID",
                                 "Table",
                                 "Name",
                                 "CUSTOMER_NO",
                                 "PAPER_NO",
                                 "paper_no2",
                                 "paper_no3",
                                 "no",
                                 "include_vat",
                                 "include_service",
                                 "Price",
                                 "Price_Tot",
                                 "price_payment",
                                 "Price_Discount",
                                 "str_discount",
                                 "price_menu_discount",
                                 "price_customer_discount",
                                 "price_credit",
                                 "price_card",
                                 "card_class",
                                 "price_first_payment",
                                 "price_ticket",
                                 "price_free_gift",
                                 "price_coupon",
                                 "Price_Service",
                                 "Price_Service_org",
                                 "price_return",
                                 "price_vat",
                                 "price_gratuity",
                                 "price_payout",
                                 "IS_JOIN",
                                 "HISTORY",
                                 "rDate",
                                 "time_modified",
                                 "CUSTOMER_NO_Male",
                                 "CUSTOMER_NO_Female",
                                 "change_name",
                                 "change_cause",
                                 "time_modified2",
                                 "CUSTOMER_NO_Age",
                                 "CUSTOMER_NO_Party",
                                 "VOID",
                                 "c_upload",
                                 "cc_upload"};
// MenuName is not a column of Selling_Item but the alias that kSaleItems gives to the joined menu
// name.
const Columns kItemColumns = {"SI_ID",
                              "S_ID",
                              "ST_ID",
                              "SM1_ID",
                              "MenuName",
                              "SM2_ID",
                              "SM3_ID",
                              "Menu",
                              "no",
                              "cancel_no",
                              "selling_price",
                              "amount_cost",
                              "amount_price",
                              "amount_discount",
                              "Class",
                              "class_str",
                              "Name",
                              "is_package",
                              "is_first_payment",
                              "is_cancel",
                              "is_service",
                              "is_cutting",
                              "time_modified",
                              "rDate",
                              "price_change_item",
                              "origincomp",
                              "is_ticket",
                              "VOID"};
// Shared by the three card queries. The period query spells the last name signname, so the list
// holds for it only because Field finds names regardless of case.
const Columns kCardColumns = {"s_id",      "days",       "DAY",         "daytime",   "card_kind",
                              "card_name", "offer_name", "price_cards", "cardno",    "sNo",
                              "is_cancel", "kind",       "kind2",       "is_credit", "c_upload",
                              "void",      "SignName"};
const Columns kCustomerSaleColumns = {"ss_id", "c_id", "rdate", "price", "mileage", "c_upload"};
const Columns kAttendanceColumns = {"EI_ID",         "e_id",  "time_in",  "time_out", "etc",
                                    "time_modified", "rDate", "c_upload", "cc_upload"};
// num_drawer2 and num_drawer3 are checked for presence only; DemoDayFigures leaves them out of the
// figures that must not be 0.
const Columns kDayCounterColumns = {"hand_amount", "num_drawer", "num_drawer2",
                                    "num_drawer3", "num_paper",  "num_cancel"};
const Columns kItemSumColumns = {"cost_amounts", "margin_amounts"};
// Serves twice: as columns that must exist and, through DemoDayFigures, as figures that must not
// be 0. A name added here therefore also needs a value in the demo shop's data for kTo.
const Columns kSaleSumColumns = {
    "price_credits",     "price_discounts",     "price_services", "price_coupons", "price_tickets",
    "price_free_gifts",  "price_gratuitys",     "price_payouts",  "price_vats",    "customer_nos",
    "customer_nos_male", "customer_nos_female", "team_nos",       "coupons"};

// The list is taken by value, so the shared constant stays as it was.
Columns With(Columns columns, const std::string& more) {
  columns.push_back(more);
  return columns;
}

struct SourceCase {
  // Becomes part of the test's name, so it must be unique in the list and made of letters, digits
  // and underscores.
  std::string name;
  std::string database;
  std::string source;
  Columns columns;  // what its reader takes from each row
  // The default suits SELECT texts; the entries that give a bare table name set dbOpenTable
  // instead.
  int type = dbOpenDynaset;
};

// ServiceItems lists no columns, so only its rows are checked. The three card rate entries use one
// lookup with different texts: the kind in capitals, in small letters, and with an apostrophe,
// which SQL writes doubled inside a quoted text. Each must find a row.
const std::vector<SourceCase> kUploaderSources = {
    {"SalesPeriod", "data", kSalesPeriod, kSellingColumns},
    {"SalesPending", "data", kSalesPending, kSellingColumns},
    {"SaleItems", "data", kSaleItems, kItemColumns},
    {"SaleCards", "data", kSaleCards, With(kCardColumns, "cc_upload")},
    {"CardPaymentsPeriod", "config", kCardPaymentsPeriod, kCardColumns},
    {"CardPaymentsPending", "config", kCardPaymentsPending, kCardColumns},
    {"CustomerSalesPeriod", "config", kCustomerSalesPeriod, kCustomerSaleColumns},
    {"CustomerSalesPending", "config", kCustomerSalesPending, kCustomerSaleColumns},
    {"AttendancePeriod", "data", kAttendancePeriod, kAttendanceColumns},
    {"AttendancePending", "data", kAttendancePending, kAttendanceColumns},
    {"DeletedAttendance", "data", "employee_item_deleted", {"EI_ID"}, dbOpenTable},
    {"JobStart", "config", "SELECT jobtime_start FROM set_basic", {"jobtime_start"}},
    {"BasicSettings",
     "config",
     "set_basic",
     {"rate_surtax", "enable_rate_surtax", "include_rate_surtax", "enable_rate_sacrifice_price",
      "include_rate_sacrifice_price"},
     dbOpenTable},
    {"StaffAndSeats",
     "config",
     "SELECT * FROM set_basic2 ORDER BY si2_id DESC",
     {"rDate", "num_employee", "num_table"}},
    {"DayCounters", "config", kDayCounters, kDayCounterColumns},
    {"CreditReceived", "config", kCreditReceived, {"etc", "price_ins"}},
    {"TicketsSold", "config", kTicketsSold, {"price_gets"}},
    {"FreeGifts", "config", kFreeGifts, {"nos"}},
    {"Bookings", "config", kBookings, {"first_payment"}},
    {"CardSales", "config", kCardSales, {"price_cards"}},
    {"CardPayments", "config", kCardPayments, {"price_cards"}},
    {"CardCancels", "config", kCardCancels, {"price_cards"}},
    {"CreditSettled", "data", kCreditSettled, {"prices"}},
    {"DaySales", "data", kDaySales, {"price_change", "price_trim"}},
    {"ServiceItems", "data", kServiceItems, {}},
    {"ItemSums", "data", kItemSums, kItemSumColumns},
    {"SaleSums", "data", kSaleSums, kSaleSumColumns},
    {"GrossSales", "data", kGrossSales, {"sa"}},
    {"Outlay", "outgo", kOutlay, {"JiGeupAekS"}},
    {"OutlayPaid", "outgo", kOutlayPaid, {"JiGeupAekS"}},
    {"CashOut", "outgo", kCashOut, {"JiGeupAekS"}},
    {"CashIn", "outgo", kCashIn, {"prices"}},
    {"CardRate", "config", "SELECT * From Credit_code Where Card_Kind = 'BC'", {"Rate"}},
    {"CardRateOfKindInOtherCase",
     "config",
     "SELECT * From Credit_code Where Card_Kind = 'bc'",
     {"Rate"}},
    {"CardRateOfQuotedKind",
     "config",
     "SELECT * From Credit_code Where Card_Kind = 'Lotte''s'",
     {"Rate"}},
};

void PrintTo(const SourceCase& source, std::ostream* out) {
  *out << source.source;
}

// Adds nothing to its base; the parameterised tests need a suite class of their own.
class UploaderQuery : public ::testing::TestWithParam<SourceCase> {};

TEST_P(UploaderQuery, OpensWithRowsAndTheColumnsItsReaderTakes) {
  const SourceCase& source = GetParam();
  ASSERT_TRUE(DemoShop().built);
  OpenedSource opened = Open(DemoShop().folder.path(), source.database, source.source, source.type);
  // Has to end the test, not just record a failure, since the recordset may be null from here on.
  ASSERT_TRUE(opened.opened) << source.source;
  ASSERT_GT(opened.recordset->RecordCount(), 0) << source.source;
  // A freshly opened recordset stands on its first row, so the fields are read from that row. The
  // loop goes on after a failure and names each missing column in one run.
  for (const std::string& column : source.columns) {
    EXPECT_NO_THROW(opened.recordset->Field(column)) << column << " in " << source.source;
  }
}

// The name function replaces the running index, which gives names ending in /SalesPeriod instead
// of /0.
INSTANTIATE_TEST_SUITE_P(DemoShop, UploaderQuery, ::testing::ValuesIn(kUploaderSources),
                         [](const auto& info) { return info.param.name; });

TEST(DemoShop, MissingColumnRaises) {
  ASSERT_TRUE(DemoShop().built);
  OpenedSource opened = Open(DemoShop().folder.path(), "data", kSaleSums);
  ASSERT_TRUE(opened.opened);
  // Backs up UploaderQuery: its check that Field does not throw means something only if an unknown
  // column does throw.
  EXPECT_THROW(opened.recordset->Field("price_nothing"), Error);
}

// A column of a source; for a settlement figure, summed over the source's rows.
struct SourceColumn {
  std::string database;
  std::string source;
  std::string column;
};

// The readers format these as dates and times, or compare them as such.
TEST(DemoShop, DateAndTimeColumnsComeBackAsDateTimes) {
  ASSERT_TRUE(DemoShop().built);
  // DAY is listed because it is the plain rdate under another name. days and daytime are put
  // together as text and so do not belong here.
  const std::vector<SourceColumn> dated = {
      {"data", kSalesPending, "rDate"},
      {"data", kSalesPending, "time_modified"},
      {"data", kAttendancePending, "time_in"},
      {"data", kAttendancePending, "time_out"},
      {"data", kAttendancePending, "time_modified"},
      {"config", kCardPaymentsPending, "DAY"},
      {"config", kCustomerSalesPending, "rdate"},
      {"config", "SELECT * FROM set_basic2 ORDER BY si2_id DESC", "rDate"},
  };
  for (const SourceColumn& column : dated) {
    OpenedSource opened = Open(DemoShop().folder.path(), column.database, column.source);
    ASSERT_TRUE(opened.opened) << column.source;
    // Looks at the type the value is stored as. Comparing or formatting it could convert a text
    // and so hide that no date came back.
    EXPECT_TRUE(std::holds_alternative<DateTime>(opened.recordset->Field(column.column).data()))
        << column.column << " of " << column.source;
  }
  OpenedSource cards = Open(DemoShop().folder.path(), "config", kCardPaymentsPending);
  ASSERT_TRUE(cards.opened);
  // The query orders by date, so the first row is the earliest card payment and falls on kFrom.
  // The expected text changes with that day.
  EXPECT_EQ(cards.recordset->Field("daytime"), Value("09.03.12 11:00"));
}

std::vector<SourceColumn> DemoDayFigures() {
  // kCreditReceived is split by its etc text into card and other receipts. The extra condition can
  // simply be appended because the query ends inside its WHERE clause; after an Order By it would
  // not parse.
  std::vector<SourceColumn> figures = {
      {"config", kCreditReceived + " AND etc = '카드'", "price_ins"},
      {"config", kCreditReceived + " AND etc <> '카드'", "price_ins"},
      {"config", kDayCounters, "hand_amount"},
      {"config", kDayCounters, "num_drawer"},
      {"config", kDayCounters, "num_paper"},
      {"config", kDayCounters, "num_cancel"},
      {"config", kTicketsSold, "price_gets"},
      {"config", kFreeGifts, "nos"},
      {"config", kBookings, "first_payment"},
      {"config", kCardSales, "price_cards"},
      {"config", kCardPayments, "price_cards"},
      {"config", kCardCancels, "price_cards"},
      {"data", kCreditSettled, "prices"},
      {"data", kDaySales, "price_change"},
      {"data", kDaySales, "price_trim"},
      {"data", kServiceItems, "is_service"},
      {"data", kGrossSales, "sa"},
      {"outgo", kOutlay, "JiGeupAekS"},
      {"outgo", kOutlayPaid, "JiGeupAekS"},
      {"outgo", kCashOut, "JiGeupAekS"},
      {"outgo", kCashIn, "prices"},
  };
  // Taken from the column lists, so a column added there is summed here without another edit.
  for (const std::string& column : kItemSumColumns) figures.push_back({"data", kItemSums, column});
  for (const std::string& column : kSaleSumColumns) figures.push_back({"data", kSaleSums, column});
  return figures;
}

// Starts at the current row and moves the caller's recordset past its end, so it needs one freshly
// opened. The loop trusts RecordCount to be complete before the last row is reached. Without rows
// the sum is 0, which the caller treats as a failure.
int64_t SumOfColumn(Recordset& recordset, const std::string& column) {
  int64_t sum = 0;
  for (int64_t row = 0; row < recordset.RecordCount(); ++row) {
    sum += ToLng(recordset.Field(column));
    recordset.MoveNext();
  }
  return sum;
}

TEST(DemoShop, DayGivesEverySettlementFigure) {
  ASSERT_TRUE(DemoShop().built);
  for (const SourceColumn& figure : DemoDayFigures()) {
    // Opened anew for each figure, even for the same query, because the summing uses the recordset
    // up.
    OpenedSource opened = Open(DemoShop().folder.path(), figure.database, figure.source);
    ASSERT_TRUE(opened.opened) << figure.source;
    // A filter that matches nothing sums to 0, so the demo day must give each figure another
    // value. The sign is left open, as a column such as is_service is summed as a number too.
    EXPECT_NE(SumOfColumn(*opened.recordset, figure.column), 0)
        << figure.column << " of " << figure.source;
  }
}

TEST(ShopSchema, ExportedRowsCanBeMarkedAndDeletedEntriesRemoved) {
  // A shop of its own, because this test changes rows and DemoShop is shared by tests that read
  // it.
  test::TempFolder shop;
  ASSERT_TRUE(MakeShop(shop.path(), "--days 1 --sales-per-day 5 --end-date " + kTo));
  struct Marking {
    std::string database;
    std::string source;
    std::string table;
    // Whether cc_upload is set to 0 along with the mark. It may be true only where the source
    // selects that column.
    bool clearsChangeMark;
  };
  // Credit2 is marked once in each database. A count of 1 both times requires two separate tables
  // and a new shop without marked rows.
  const std::vector<Marking> markings = {
      {"data", kSalesPending, "Selling", true},
      {"data", kSaleCards, "Credit2", false},
      {"config", kCardPaymentsPending, "Credit2", false},
      {"config", kCustomerSalesPending, "customer_selling_sum", false},
      {"data", kAttendancePending, "Employee_Item", true},
  };
  for (const Marking& marking : markings) {
    {
      // The block closes the recordset and the database before the count opens the file again, so
      // the count sees what was really stored.
      OpenedSource opened = Open(shop.path(), marking.database, marking.source);
      ASSERT_TRUE(opened.opened) << marking.source;
      // Edit has to come before the fields are set, and Update after them: until then the change
      // is held only in the edit buffer.
      opened.recordset->Edit();
      // -1 is the value of True in Access, and the count below asks for c_upload = True.
      opened.recordset->SetField("c_upload", Value(-1));
      if (marking.clearsChangeMark) opened.recordset->SetField("cc_upload", Value(0));
      opened.recordset->Update();
    }
    // The source usually holds more rows than the one edited, so exactly 1 also shows that Update
    // left the others alone.
    EXPECT_EQ(RowCount(shop.path(), marking.database,
                       "SELECT * FROM " + marking.table + " WHERE c_upload = True"),
              1)
        << marking.source;
  }

  {
    OpenedSource deleted = Open(shop.path(), "data", "employee_item_deleted", dbOpenTable);
    ASSERT_TRUE(deleted.opened);
    // Removes the current row, which is the first one after opening. No Edit or Update is needed
    // for it.
    deleted.recordset->Delete();
  }
  // Two rows left means that one of three is gone. The number depends on how many deleted entries
  // the script creates.
  EXPECT_EQ(RowCount(shop.path(), "data", "employee_item_deleted", dbOpenTable), 2);
}

TEST(ShopSchema, EmptyShopHasTheTablesAndSettingsButNoRows) {
  test::TempFolder shop;
  // The trade name is in double quotes for the shell because it holds both a blank and an
  // apostrophe.
  ASSERT_TRUE(MakeShop(shop.path(),
                       "--empty --server-name shop7 --group G2 "
                       "--trade-name \"Kim's 식당\" --owner 김철수"));
  // 0 and not -1: the source must open, so the tables and the columns named in the query exist
  // even in an empty shop.
  EXPECT_EQ(RowCount(shop.path(), "data", kSalesPending), 0);
  EXPECT_EQ(RowCount(shop.path(), "config", "set_basic", dbOpenTable), 0);
  EXPECT_EQ(RowCount(shop.path(), "outgo", "SELECT * FROM outgo_item"), 0);

  // The settings file is in CP949, so it is converted before it is compared with the UTF-8 texts
  // here.
  const std::string ini = FromAnsi(test::ReadFile(shop / "config.ini"));
  // The section is searched as one text, which also fixes the order of its keys and their CR LF
  // line ends.
  EXPECT_NE(
      ini.find("[경영자]\r\nSvrDbName=shop7\r\nGroup=G2\r\n상호=Kim's 식당\r\n대표자=김철수\r\n"),
      std::string::npos)
      << ini;
  EXPECT_NE(ini.find("[NewType]\r\nApplyDCinRO=False\r\n"), std::string::npos) << ini;
}

}  // namespace
}  // namespace ferrix
