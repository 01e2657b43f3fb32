/*
 * Checks the figures that a day's settlement computes from the shop's databases. GetDailyData
 * leaves its result in the run's figures, which the tests read through Figures(), and reports a
 * failure in the debug log. FixtureDays works on a full set of prepared rows, OneBill on a single
 * bill with the settings under test, and the last tests call the rounding and range-checked
 * arithmetic directly. When a day fails, the figures computed before the failure stay, so several
 * tests also fix the order of the computation.
 */
#include <filesystem>
#include <string>
#include <utility>
#include <vector>

#include <gtest/gtest.h>

#include "db/value.h"
#include "log/log.h"
#include "settlement/long_arithmetic.h"
#include "settlement/settlement.h"
#include "support/shop_fixture.h"
#include "support/test_backend.h"

namespace ferrix::test {
namespace {

// Pairs a figure's name with a pointer to its member, so that one loop can compare the whole
// struct and still name the figure that differs.
struct NamedFigure {
  const char* name;
  int32_t DailyFigures::*field;
};

// Takes the name once for both the text and the member pointer, so the two cannot drift apart.
#define FIGURE(name) \
  { #name, &DailyFigures::name }
constexpr NamedFigure kFigures[] = {
    FIGURE(VisitorCost), FIGURE(GiftCnt),     FIGURE(GiftCash),    FIGURE(CashboxOpen),
    FIGURE(MagaChange),  FIGURE(Banpum),      FIGURE(Bongsa),      FIGURE(Vat),
    FIGURE(GiftUse),     FIGURE(GiftSale),    FIGURE(Service),     FIGURE(ServiceCnt),
    FIGURE(Prepay),      FIGURE(VisitorCnt),  FIGURE(VisitorMale), FIGURE(VisitorFemale),
    FIGURE(Sijae),       FIGURE(RealSale),    FIGURE(CreditSale),  FIGURE(CreditEnd),
    FIGURE(CreditCard),  FIGURE(CreditCash),  FIGURE(BillCnt),     FIGURE(Updown),
    FIGURE(EmployeeCnt), FIGURE(SeatCnt),     FIGURE(SeatChange),  FIGURE(JumunCnt),
    FIGURE(Outlay),      FIGURE(EmpVisitCnt), FIGURE(EmpSale),     FIGURE(TotMargin),
    FIGURE(TotCost),     FIGURE(TotPrice),    FIGURE(CashOut),     FIGURE(CancelCnt),
    FIGURE(Card),        FIGURE(CardSale),    FIGURE(CardCancel),  FIGURE(CardPayment),
    FIGURE(CouponCnt),   FIGURE(CouponUse),   FIGURE(TableCost),   FIGURE(TableCnt),
    FIGURE(Payout),      FIGURE(Discount),    FIGURE(CashSale),    FIGURE(CashIn),
};
#undef FIGURE
// The table's 48 rows of 4 bytes must add up to the 192 bytes of the struct. A figure added to
// DailyFigures without a row here stops the build instead of going uncompared. This relies on the
// fields being int32_t.
static_assert(std::size(kFigures) * sizeof(int32_t) == sizeof(DailyFigures));

// Uses EXPECT_EQ, so one run lists all the figures that differ, not just the first.
void ExpectFigures(const DailyFigures& expected) {
  for (const auto& [name, field] : kFigures) EXPECT_EQ(Figures().*field, expected.*field) << name;
}

const DateTime kDay = DateTime::FromParts(2009, 3, 14);

// Worked out in tests/data/settlement/fixture_days.txt.
constexpr DailyFigures kFixtureDay{
    .VisitorCost = 8427,
    .GiftCnt = 5,
    .GiftCash = 3000,
    .CashboxOpen = 8,
    .MagaChange = 600,
    .Banpum = 0,
    .Bongsa = 2700,
    .Vat = 6427,
    .GiftUse = 10000,
    .GiftSale = 80000,
    .Service = 8000,
    .ServiceCnt = 2,
    .Prepay = 35000,
    .VisitorCnt = 11,
    .VisitorMale = 5,
    .VisitorFemale = 6,
    .Sijae = 100000,
    .RealSale = 83550,
    .CreditSale = 20000,
    .CreditEnd = 50000,
    .CreditCard = 30000,
    .CreditCash = 57000,
    .BillCnt = 37,
    .Updown = -150,
    .EmployeeCnt = 10,
    .SeatCnt = 20,
    .SeatChange = 55,
    .JumunCnt = 5,
    .Outlay = 13500,
    .EmpVisitCnt = 1,
    .EmpSale = 9270,
    .TotMargin = 51200,
    .TotCost = 34800,
    .TotPrice = 92700,
    .CashOut = 10500,
    .CancelCnt = 3,
    .Card = 0,
    .CardSale = 42000,
    .CardCancel = -12000,
    .CardPayment = 31000,
    .CouponCnt = 1,
    .CouponUse = 5000,
    .TableCost = 23175,
    .TableCnt = 4,
    .Payout = 1000,
    .Discount = 4000,
    .CashSale = 18900,
    .CashIn = 10200,
};

// The figures of the fixture day that config.mdb gives.
DailyFigures FixtureDayConfigFigures() {
  // Figures not copied below keep their defaults. The result is the starting point for a day that
  // fails after config.mdb has been read.
  DailyFigures f;
  for (auto field : {&DailyFigures::GiftCnt, &DailyFigures::CashboxOpen, &DailyFigures::GiftSale,
                     &DailyFigures::Prepay, &DailyFigures::Sijae, &DailyFigures::CreditCard,
                     &DailyFigures::CreditCash, &DailyFigures::BillCnt, &DailyFigures::EmployeeCnt,
                     &DailyFigures::SeatCnt, &DailyFigures::CancelCnt, &DailyFigures::CardSale,
                     &DailyFigures::CardCancel, &DailyFigures::CardPayment}) {
    f.*field = kFixtureDay.*field;
  }
  return f;
}

// Builds the debug log's text for a failure on 2009-03-14; the date is fixed, so it fits no other
// day. Report(15, 6, "Overflow") ends in "[Erl:=15](Eno:=6)Overflow": the statement reached, then
// the error number.
std::string Report(int statement, long code, const std::string& description) {
  return "E)lib_결산->GetDailyData(LookupDate:=2009-03-14)[Erl:=" + std::to_string(statement) +
         "](Eno:=" + std::to_string(code) + ")" + description;
}

int Occurrences(const std::string& text, const std::string& part) {
  int count = 0;
  // Moves on by one character after a match, so overlapping matches count too: "aa" occurs twice
  // in "aaa".
  for (size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + 1)) ++count;
  return count;
}

class FixtureDays : public ShopTest {
 protected:
  FixtureDays() { LoadFixtureDays(); }
};

TEST_F(FixtureDays, DayGivesEveryFigureWorkedOutByHand) {
  Figures().CashIn = 1;  // a previous day's figures do not survive
  EXPECT_TRUE(GetDailyData(run_.Settlement(), kDay));
  ExpectFigures(kFixtureDay);
  // A clean day must report nothing, so the log file must not even exist.
  EXPECT_FALSE(std::filesystem::exists(DefaultLogPath())) << DebugLog();
}

TEST_F(FixtureDays, DayWithoutRecordsKeepsOnlyTheStaffInForce) {
  EXPECT_TRUE(GetDailyData(run_.Settlement(), DateTime::FromParts(2009, 3, 20)));
  // Staff and seats come from the latest row in force, not from rows of the day, so they are the
  // two figures that stay above zero.
  ExpectFigures({.EmployeeCnt = 11, .SeatCnt = 22});
}

// With this index SQLite hands out the groups of qryRstCredit in reverse
// order; the last row that is not by card must still be 현금, not 수표.
TEST_F(FixtureDays, CreditReceiptsInTheOrderOfTheirGroups) {
  Exec(ConfigDb(), "CREATE INDEX credit_receipt_means ON credit_receipt (rdate, etc DESC)");
  EXPECT_TRUE(GetDailyData(run_.Settlement(), kDay));
  EXPECT_EQ(Figures().CreditCash, 57000);
  EXPECT_EQ(Figures().CreditCard, 30000);
}

TEST_F(FixtureDays, StaffAndSeatsOfTheRowInForce) {
  struct Case {
    DateTime day;
    int32_t employees;
    int32_t seats;
  };
  // Before the first row both counts are 0. A row dated during a day takes effect on the next one:
  // the row of the 14th at 15:00 leaves the 14th at 10 and 20 and gives 11 and 22 from the 15th
  // on.
  for (const Case& c : {Case{DateTime::FromParts(2008, 12, 31), 0, 0},
                        Case{DateTime::FromParts(2009, 1, 1), 10, 20},
                        Case{DateTime::FromParts(2009, 3, 14), 10, 20},
                        Case{DateTime::FromParts(2009, 3, 15), 11, 22},
                        // Row 4, dated 2009-03-14 15:00, still outranks row 2.
                        Case{DateTime::FromParts(2009, 6, 1), 11, 22}}) {
    GetDailyData(run_.Settlement(), c.day);
    EXPECT_EQ(Figures().EmployeeCnt, c.employees) << c.day.Text();
    EXPECT_EQ(Figures().SeatCnt, c.seats) << c.day.Text();
  }
}

TEST_F(FixtureDays, OverflowEndsTheComputationWithTheFiguresSoFar) {
  // Bills 7 and 8 take MagaChange from 600 past the 32-bit range.
  Exec(DataDb(),
       "INSERT INTO Selling (S_ID, rDate, price_change, price_trim) VALUES "
       "(7, '2009-03-14', 2000000000, 0), (8, '2009-03-14', 2000000000, 0)");
  // The first added bill brings MagaChange to 2,000,000,600, which still fits; the second would
  // make it 4,000,000,600. The sum keeps its last valid value and the computation ends there.
  EXPECT_FALSE(GetDailyData(run_.Settlement(), kDay));
  // The figures from config.mdb are complete by then. JumunCnt is the fixture's 5 bills plus the 2
  // added, and Updown is unchanged because their price_trim is 0. Figures that come later, such as
  // TotPrice, must still be zero.
  DailyFigures expected = FixtureDayConfigFigures();
  expected.CreditEnd = 50000;
  expected.JumunCnt = 7;
  expected.MagaChange = 2000000600;
  expected.Updown = -150;
  ExpectFigures(expected);
  EXPECT_NE(DebugLog().find(Report(15, 6, "Overflow")), std::string::npos) << DebugLog();
}

// The days of a run are read together, a week of days a query: each still
// gets what it gets alone, its own overflow and report included, and a day
// the run did not name is read when it is asked for.
TEST_F(FixtureDays, DaysReadTogetherGiveWhatEachGivesAlone) {
  Exec(DataDb(),
       "INSERT INTO Selling (S_ID, rDate, price_change, price_trim) VALUES "
       "(7, '2009-03-14', 2000000000, 0), (8, '2009-03-14', 2000000000, 0)");
  // Nine days: more than one query's worth.
  std::vector<DateTime> days;
  // Runs from 8 to 16 March, with the overflowing 14th in the middle, so days on both sides of the
  // failure are checked.
  for (int offset = -6; offset <= 2; ++offset) days.push_back(kDay.AddDays(offset));
  std::vector<std::pair<bool, DailyFigures>> alone;
  // The reference results: a settlement of its own for each day, with the return value and the
  // figures kept even where the day fails.
  for (const DateTime& day : days) {
    const bool done = GetDailyData(run_.Settlement(), day);
    alone.emplace_back(done, Figures());
  }
  const std::string report = Report(15, 6, "Overflow");
  // Only the 14th overflows. The exact count matters, because the count after the shared run is
  // compared with it.
  ASSERT_EQ(Occurrences(DebugLog(), report), 1) << DebugLog();

  // Names the first eight days, one more than a week, so that they need a second query. The 16th
  // is left out on purpose and must be read when the loop reaches it.
  DailySettlement together(run_.Settlement(), {days.begin(), days.end() - 1});
  for (size_t i = 0; i < days.size(); ++i) {
    EXPECT_EQ(together.GetDailyData(days[i]), alone[i].first) << days[i].Text();
    EXPECT_EQ(Figures(), alone[i].second) << days[i].Text();
  }
  // One report more than before: the shared run reports the 14th again and no other day.
  EXPECT_EQ(Occurrences(DebugLog(), report), 2) << DebugLog();
}

// The view sums the two mis-keyed bills to 2,200,000,000: read as 0, the day
// would go out with a TotPrice of 0 and a negative CashSale.
TEST_F(FixtureDays, DayTotalBeyondTheRangeIsAnOverflow) {
  Exec(DataDb(),
       "INSERT INTO Selling (S_ID, rDate, Price_Tot) VALUES "
       "(7, '2009-03-14', 1100000000), (8, '2009-03-14', 1100000000)");
  // These bills set no price_change, so the computation passes statement 15, where the other
  // overflow test ends, and fails at 19. TotPrice is left at 0 rather than at a wrong sum, and
  // CashSale, which comes later, is not computed from it.
  EXPECT_FALSE(GetDailyData(run_.Settlement(), kDay));
  EXPECT_EQ(Figures().TotPrice, 0);
  EXPECT_EQ(Figures().CashSale, 0);
  EXPECT_EQ(Figures().TotCost, kFixtureDay.TotCost) << "figures before the failure stay";
  EXPECT_NE(DebugLog().find(Report(19, 6, "Overflow")), std::string::npos) << DebugLog();
}

TEST_F(FixtureDays, MissingOutgoDatabaseEndsBeforeTheOutgoFigures) {
  // The figures taken from the bills are computed before outgo.mdb is needed, so they survive.
  // Outlay, CashSale and VisitorCost come after that point and stay 0.
  std::filesystem::remove(OutgoDb());
  EXPECT_FALSE(GetDailyData(run_.Settlement(), kDay));
  EXPECT_EQ(Figures().TotPrice, kFixtureDay.TotPrice);
  EXPECT_EQ(Figures().Bongsa, kFixtureDay.Bongsa);
  EXPECT_EQ(Figures().Outlay, 0);
  EXPECT_EQ(Figures().CashSale, 0);
  EXPECT_EQ(Figures().VisitorCost, 0);
  EXPECT_NE(DebugLog().find(Report(22, 91, "Object variable or With block variable not set")),
            std::string::npos)
      << DebugLog();
}

// A blank line "ApplyDCinRO=" is the key's default, not a reason to drop every
// summary of the shop.
TEST_F(FixtureDays, BlankApplyDCinROIsFalse) {
  for (const char* text : {"", "  "}) {
    run_.ApplyDCinRO = Value(text);
    EXPECT_TRUE(GetDailyData(run_.Settlement(), kDay)) << "'" << text << "'";
    ExpectFigures(kFixtureDay);
  }
}

TEST_F(FixtureDays, UnreadableApplyDCinROIsAnError) {
  run_.ApplyDCinRO = Value("maybe");
  EXPECT_FALSE(GetDailyData(run_.Settlement(), kDay));
  // The setting is read at statement 1, before any figure is computed, so nothing but zeros may be
  // left.
  ExpectFigures({});
  EXPECT_NE(DebugLog().find(Report(1, 13, "Type mismatch")), std::string::npos) << DebugLog();
}

// One bill on the day, and the settings under test.
class OneBill : public ShopTest {
 protected:
  // The values go in by position and must follow the column order of set_basic. The rate is text
  // so that a test can pass NULL; the flags use -1 for true. Tests that call this in a loop delete
  // the previous row first.
  void SetBasic(const std::string& rate, int enableVat, int serviceCharge, int serviceIncluded) {
    Exec(ConfigDb(), "INSERT INTO set_basic VALUES (0, " + rate + ", " + std::to_string(enableVat) +
                         ", 0, " + std::to_string(serviceCharge) + ", " +
                         std::to_string(serviceIncluded) + ")");
  }
  // Writes bill number 1 of 14 March whatever the arguments, so a test that needs another bill
  // deletes this one first, and one that needs another day updates rDate.
  void AddBill(int priceTot, int vat, int gratuity, int customers) {
    Exec(DataDb(),
         "INSERT INTO Selling (S_ID, rDate, Price_Tot, price_vat, price_gratuity, CUSTOMER_NO) "
         "VALUES (1, '2009-03-14', " +
             std::to_string(priceTot) + ", " + std::to_string(vat) + ", " +
             std::to_string(gratuity) + ", " + std::to_string(customers) + ")");
  }
  // Dated 1 January 2009, so the row is already in force on the bill's day.
  void SetSeats(int seats) {
    Exec(ConfigDb(), "INSERT INTO set_basic2 VALUES (1, '2009-01-01 00:00:00', 0, " +
                         std::to_string(seats) + ")");
  }
};

TEST_F(OneBill, VatIsOneEleventhWhenVatIsInForce) {
  struct Case {
    const char* rate;
    int enabled;
    int32_t vat;
  };
  // The bill's own VAT of 77 is deliberately not 990 / 11 = 90, so the result shows which source
  // was used. A NULL rate acts like 10; a rate of 0 or VAT switched off falls back to the bill's
  // 77.
  AddBill(990, 77, 0, 0);
  for (const Case& c : {Case{"NULL", -1, 90}, Case{"NULL", 0, 77}, Case{"10", -1, 90},
                        Case{"0", -1, 77}, Case{"10", 0, 77}}) {
    Exec(ConfigDb(), "DELETE FROM set_basic");
    SetBasic(c.rate, c.enabled, 0, 0);
    EXPECT_TRUE(GetDailyData(run_.Settlement(), kDay));
    EXPECT_EQ(Figures().TotPrice, 990);
    EXPECT_EQ(Figures().Vat, c.vat) << "rate " << c.rate << ", enabled " << c.enabled;
  }
}

TEST_F(OneBill, WithoutBasicSettingsVatIsTheSumOfTheBills) {
  AddBill(990, 77, 0, 0);
  EXPECT_TRUE(GetDailyData(run_.Settlement(), kDay));
  EXPECT_EQ(Figures().Vat, 77);
}

TEST_F(OneBill, ServiceChargeIsAddedOnceUnlessLeviedAndIncluded) {
  struct Case {
    int levied;
    int included;
    const char* applyDCinRO;
    int32_t totPrice;
    int32_t realSale;
  };
  // The service charge of 50 is added to the 1000 unless it is both levied and included, giving
  // 1050 or 1000. When ApplyDCinRO reads as true, which "-1" does as well as "True", RealSale
  // comes out 50 below TotPrice: 950 or 1000.
  AddBill(1000, 0, 50, 0);
  for (const Case& c : {Case{0, 0, "False", 1050, 1050}, Case{-1, 0, "False", 1050, 1050},
                        Case{-1, -1, "False", 1000, 1000}, Case{-1, -1, "True", 1000, 950},
                        Case{0, 0, "-1", 1050, 1000}, Case{-1, 0, "0", 1050, 1050}}) {
    Exec(ConfigDb(), "DELETE FROM set_basic");
    SetBasic("10", -1, c.levied, c.included);
    run_.ApplyDCinRO = Value(c.applyDCinRO);
    EXPECT_TRUE(GetDailyData(run_.Settlement(), kDay));
    EXPECT_EQ(Figures().TotPrice, c.totPrice) << c.levied << c.included << c.applyDCinRO;
    EXPECT_EQ(Figures().RealSale, c.realSale) << c.levied << c.included << c.applyDCinRO;
  }
}

TEST_F(OneBill, QuotientsRoundHalvesToEven) {
  struct Case {
    int totPrice;
    int visitors;
    int seats;
    int32_t visitorCost;
    int32_t seatChange;
  };
  // The halves decide: 25 / 2 = 12.5 gives 12, while 27 / 2 = 13.5 gives 14. SeatChange is a
  // percentage of the seats: 2 of 16 is 12.5 and gives 12, 3 of 8 is 37.5 and gives 38.
  for (const Case& c : {Case{100, 3, 0, 33, 0}, Case{100, 4, 8, 25, 50}, Case{25, 2, 16, 12, 12},
                        Case{27, 2, 0, 14, 0}, Case{30, 3, 8, 10, 38}}) {
    Exec(DataDb(), "DELETE FROM Selling");
    Exec(ConfigDb(), "DELETE FROM set_basic2");
    AddBill(c.totPrice, 0, 0, c.visitors);
    // With 0 seats no row is written at all, and SeatChange must be 0 instead of a division by
    // zero.
    if (c.seats) SetSeats(c.seats);
    EXPECT_TRUE(GetDailyData(run_.Settlement(), kDay));
    EXPECT_EQ(Figures().VisitorCost, c.visitorCost) << c.totPrice << " / " << c.visitors;
    EXPECT_EQ(Figures().SeatChange, c.seatChange) << c.visitors << " / " << c.seats;
    EXPECT_EQ(Figures().TableCost, c.totPrice);  // one bill
  }
}

// Read as the day by the conversions, so counted on the day by every figure.
TEST_F(OneBill, BillDatedInAnotherFormCountsOnItsDay) {
  FERRIX_SQLITE_ONLY("Jet keeps dates as dates: texts in other forms are an SQLite file's own");

  // Each table gets at least one date that is not plain yyyy-mm-dd: no leading zero, a time after
  // a space, a time after a T. A comparison of the raw texts would miss them.
  Exec(DataDb(),
       "INSERT INTO Selling (S_ID, rDate, Price_Tot, price_trim, CUSTOMER_NO) VALUES "
       "(1, '2009-3-14', 1000, -10, 2), (2, '2009-03-14 00:00:00', 500, 0, 1);"
       "INSERT INTO Selling_Item (SI_ID, S_ID, rDate, amount_cost, amount_price, is_service) "
       "VALUES (1, 1, '2009-03-14T00:00:00', 300, 1000, -1)");
  Exec(OutgoDb(), "INSERT INTO outgo_item VALUES ('2009-3-14', 9, 700, 0)");
  EXPECT_TRUE(GetDailyData(run_.Settlement(), kDay));
  EXPECT_EQ(Figures().TotPrice, 1500);
  EXPECT_EQ(Figures().JumunCnt, 2);
  EXPECT_EQ(Figures().TableCnt, 2);
  EXPECT_EQ(Figures().VisitorCnt, 3);
  EXPECT_EQ(Figures().Updown, -10);
  EXPECT_EQ(Figures().ServiceCnt, 1);
  EXPECT_EQ(Figures().TotCost, 300);
  EXPECT_EQ(Figures().CashIn, 700);
  // The 1500 of the two bills plus the 700 of CashIn.
  EXPECT_EQ(Figures().CashSale, 2200);
}

// Paid at 01:30 on the 15th for a bill of the 14th: the card share belongs to
// the bill's day, else the 14th shows it as cash and the 15th as -10,000.
TEST_F(OneBill, CardPaymentAfterMidnightCountsOnItsBusinessDay) {
  AddBill(10000, 0, 0, 1);
  // The first payment has an RDATE that differs from its clock time, and the RDATE wins. The
  // second belongs to no bill (s_id 0), so it counts in CardPayment and not in CardSale.
  Exec(ConfigDb(),
       "INSERT INTO Credit2 (s_id, \"date\", RDATE, price_total, kind, kind2, is_cancel, "
       "is_credit, void) VALUES (1, '0903150130', '2009-03-14', 10000, 1, 1, 0, 0, 0),"
       "(0, '0903150140', NULL, 700, 1, 1, 0, 0, 0)");
  EXPECT_TRUE(GetDailyData(run_.Settlement(), kDay));
  EXPECT_EQ(Figures().CardSale, 10000);
  // The bill's 10000 less the 10000 paid by card.
  EXPECT_EQ(Figures().CashSale, 0);
  EXPECT_EQ(Figures().CardPayment, 0);
  EXPECT_TRUE(GetDailyData(run_.Settlement(), kDay.AddDays(1)));
  EXPECT_EQ(Figures().CardSale, 0);
  EXPECT_EQ(Figures().CashSale, 0);
  EXPECT_EQ(Figures().CardPayment, 700) << "without RDATE, the day of its clock time";
}

// The days of a run share one settlement: each day still gets its own card
// sums, its own card error and the sales added after an earlier day.
TEST_F(OneBill, DaysOfOneSettlementKeepTheirOwnFiguresAndErrors) {
  // The rows of the two days alternate, so sums that ran across days would show. The 14th adds up
  // to 4,000,000,000 and overflows. On the 15th, of the two rows with kind2 2, the one with s_id 0
  // reaches CardCancel: 30, not 80.
  Exec(ConfigDb(),
       "INSERT INTO Credit2 (s_id, RDATE, price_total, kind, kind2, is_cancel, is_credit, void) "
       "VALUES (1, '2009-03-14', 2000000000, 1, 1, 0, 0, 0), (2, '2009-03-15', 700, 1, 1, 0, 0, 0),"
       "(3, '2009-03-14', 2000000000, 1, 1, 0, 0, 0), (4, '2009-03-15', 50, 1, 2, 0, 0, 0),"
       "(0, '2009-03-15', 30, 1, 2, 0, 0, 0)");
  // No days are named here, so both are read when they are asked for.
  DailySettlement settlement(run_.Settlement());
  EXPECT_FALSE(settlement.GetDailyData(kDay));
  EXPECT_NE(DebugLog().find(Report(10, 6, "Overflow")), std::string::npos) << DebugLog();
  // Added after the settlement has already computed a day, then moved to the 15th, since AddBill
  // writes the 14th. The settlement must still find it.
  AddBill(10000, 0, 0, 1);
  Exec(DataDb(), "UPDATE Selling SET rDate = '2009-03-15'");
  EXPECT_TRUE(settlement.GetDailyData(kDay.AddDays(1)));
  EXPECT_EQ(Figures().CardSale, 700);
  EXPECT_EQ(Figures().CardCancel, 30);
  EXPECT_EQ(Figures().JumunCnt, 1);
  EXPECT_EQ(Figures().TotPrice, 10000);
  const DailyFigures shared = Figures();
  EXPECT_TRUE(GetDailyData(run_.Settlement(), kDay.AddDays(1)));
  EXPECT_EQ(Figures(), shared) << "a settlement of its own gives the same day";
}

TEST(RoundTo, AddsAHalfAndRoundsDown) {
  // The quotient falls just short of 90; adding a half before rounding down absorbs the error.
  EXPECT_EQ(RoundTo(990 / 1.1 * 0.1, 0), 90);  // 89.99999999999999
  EXPECT_EQ(RoundTo(2.5, 0), 3);
  // -2.5 + 0.5 is -2 exactly, while -2.51 + 0.5 is -2.01 and goes down to -3. With one decimal,
  // 1.235 becomes 12.35 + 0.5 = 12.85, then 12, then 1.2.
  EXPECT_EQ(RoundTo(-2.5, 0), -2);
  EXPECT_EQ(RoundTo(-2.51, 0), -3);
  EXPECT_DOUBLE_EQ(RoundTo(1.235, 1), 1.2);
}

TEST(LongArithmetic, OverflowIsAnError) {
  EXPECT_EQ(AddLong(2147483646, 1), 2147483647);
  // The lowest 32-bit value is written as a difference because 2147483648 does not fit an int
  // literal before the minus sign applies.
  EXPECT_EQ(SubtractLong(-2147483647, 1), -2147483647 - 1);
  EXPECT_THROW(AddLong(2147483647, 1), Error);
  EXPECT_THROW(SubtractLong(-2147483647 - 1, 1), Error);
  // Unlike RoundTo, halves go to the even neighbour: -2.5 to -2 and 3.5 to 4. 2147483647.5 would
  // therefore become 2147483648, one past the range.
  EXPECT_EQ(RoundToLong(-2.5), -2);
  EXPECT_EQ(RoundToLong(3.5), 4);
  EXPECT_THROW(RoundToLong(2147483647.5), Error);
  // ToInteger has the 16-bit range, which ends at 32767.
  EXPECT_THROW(ToInteger(32768), Error);
}

TEST(LongArithmetic, SettingReadAsBoolean) {
  // Any number other than zero is true, so 0.5 must not be cut to 0 first. Case and surrounding
  // blanks do not matter.
  for (const char* text : {"True", "TRUE", " true ", "1", "-1", "0.5"}) {
    EXPECT_TRUE(ReadBoolean(Value(text))) << text;
  }
  for (const char* text : {"False", "false", "0", " 0 ", "", "  "}) {
    EXPECT_FALSE(ReadBoolean(Value(text))) << text;
  }
  EXPECT_FALSE(ReadBoolean(Value(false)));
  // The whole text has to be a number or a truth word: a valid start as in "1x" or "0 0" is not
  // enough, and "nan" is refused although common number parsers accept it.
  for (const char* text : {"maybe", "1x", "yes", "nan", "0 0"}) {
    EXPECT_THROW(ReadBoolean(Value(text)), Error) << text;
  }
}

}  // namespace
}  // namespace ferrix::test
