#include "export/daily_export.h"

#include <cstdint>
#include <vector>

#include "db/checked.h"
#include "export/head_office_text.h"
#include "export/insert_statement.h"
#include "export/period.h"
#include "export/script_procedure.h"
#include "log/log.h"

namespace ferrix {
namespace {

// The statement numbers that its error reports give (Erl).
constexpr int kFirstDay = 1, kLastDay = 2, kFigures = 3, kWriteRemoval = 4, kWriteInsert = 5,
              kEndLine = 6;

struct FigureColumn {
  const char* column;
  int32_t DailyFigures::*figure;
};

// The head-office column order, which is not the order of the record.
constexpr FigureColumn kFigureColumns[] = {
    {"DD_CASH_IN", &DailyFigures::CashIn},
    {"DD_CASH_SALE", &DailyFigures::CashSale},
    {"DD_DISCOUNT", &DailyFigures::Discount},
    {"DD_REAL_SALE", &DailyFigures::RealSale},
    {"DD_CREDIT_SALE", &DailyFigures::CreditSale},
    {"DD_CREDIT_END", &DailyFigures::CreditEnd},
    {"DD_CREDIT_CARD", &DailyFigures::CreditCard},
    {"DD_CREDIT_CASH", &DailyFigures::CreditCash},
    {"DD_TOT_MARGIN", &DailyFigures::TotMargin},
    {"DD_TOT_COST", &DailyFigures::TotCost},
    {"DD_TOT_PRICE", &DailyFigures::TotPrice},
    {"DD_CARD", &DailyFigures::Card},
    {"DD_CARD_SALE", &DailyFigures::CardSale},
    {"DD_CARD_CANCEL", &DailyFigures::CardCancel},
    {"DD_CARD_PAYMENT", &DailyFigures::CardPayment},
    {"DD_PAYOUT", &DailyFigures::Payout},
    {"DD_TABLE_CNT", &DailyFigures::TableCnt},
    {"DD_TABLE_COST", &DailyFigures::TableCost},
    {"DD_COUPON_CNT", &DailyFigures::CouponCnt},
    {"DD_COUPON_USE", &DailyFigures::CouponUse},
    {"DD_CANCEL_CNT", &DailyFigures::CancelCnt},
    {"DD_CASH_OUT", &DailyFigures::CashOut},
    {"DD_OUTLAY", &DailyFigures::Outlay},
    {"DD_BANPUM", &DailyFigures::Banpum},
    {"DD_BONGSA", &DailyFigures::Bongsa},
    {"DD_VAT", &DailyFigures::Vat},
    {"DD_GIFT_USE", &DailyFigures::GiftUse},
    {"DD_GIFT_SALE", &DailyFigures::GiftSale},
    {"DD_GIFT_CNT", &DailyFigures::GiftCnt},
    {"DD_GIFT_CASH", &DailyFigures::GiftCash},
    {"DD_SERVICE", &DailyFigures::Service},
    {"DD_SERVICE_CNT", &DailyFigures::ServiceCnt},
    {"DD_PREPAY", &DailyFigures::Prepay},
    {"DD_VISITOR_CNT", &DailyFigures::VisitorCnt},
    {"DD_VISITOR_MALE", &DailyFigures::VisitorMale},
    {"DD_VISITOR_FEMALE", &DailyFigures::VisitorFemale},
    {"DD_VISITOR_COST", &DailyFigures::VisitorCost},
    {"DD_SIJAE", &DailyFigures::Sijae},
    {"DD_BILL_CNT", &DailyFigures::BillCnt},
    {"DD_UPDOWN", &DailyFigures::Updown},
    {"DD_EMPLOYEE_CNT", &DailyFigures::EmployeeCnt},
    {"DD_SEAT_CNT", &DailyFigures::SeatCnt},
    {"DD_SEAT_CHANGE", &DailyFigures::SeatChange},
    {"DD_JUMUN_CNT", &DailyFigures::JumunCnt},
    {"DD_EMP_VISIT_CNT", &DailyFigures::EmpVisitCnt},
    {"DD_EMP_SALE", &DailyFigures::EmpSale},
    {"DD_CASHBOX_OPEN", &DailyFigures::CashboxOpen},
    {"DD_MAGA_CHANGE", &DailyFigures::MagaChange},
};
static_assert(std::size(kFigureColumns) * sizeof(int32_t) == sizeof(DailyFigures));

// A period bound as a date; error 13 when it is not one.
DateTime PeriodDate(const std::string& bound) {
  return DateOf(Value(PeriodBound(bound)));
}

}  // namespace

std::string DailyDataRemoval(const ExportSettings& run, const DateTime& day) {
  return "Delete From DailyDataTB  Where DD_GROUP = '" + SqlStr(run.Group) +
         "'   And DD_SANGHO = '" + SqlStr(run.Sangho) + "'   And DD_RDATE = '" + SqlStr(day) + "';";
}

std::string DailyDataInsert(const ExportSettings& run, const DateTime& day,
                            const DailyFigures& figures) {
  InsertStatement insert("DailyDataTB", ")", " Values ( ");
  insert.Text("DD_GROUP", run.Group);
  insert.Text("DD_SANGHO", run.Sangho);
  insert.Text("DD_CHAIRMAN", run.Chairman);
  insert.Text("DD_RDATE", day);
  for (const auto& [column, figure] : kFigureColumns) insert.Number(column, figures.*figure);
  return insert.Statement();
}

namespace {

// The removal and insert of one day; a day whose figures fail is left out.
void WriteDay(const ExportSettings& run, UploadScript& script, DailySettlement& settlement,
              const DateTime& day, int& step) {
  step = kFigures;
  if (settlement.GetDailyData(day)) {
    step = kWriteRemoval;
    script.Write(DailyDataRemoval(run, day));
    step = kWriteInsert;
    script.Write(DailyDataInsert(run, day, Figures()));
  } else {
    // Half-computed figures would replace the head office's row of the
    // day; the day is sent again by a later run whose figures are whole.
    MsgFile(kSkippedDay + day.Text(), run.LogPath);
  }
}

}  // namespace

// After the days of the period, every other business day that the run's rows
// touch: a sale of an earlier day changed or voided, a late sale after the
// business day turned. Each day once, however many rows touch it.
bool MakeSQL_DailyDataTB(const ExportSettings& run, ScriptRun& scriptRun) {
  int step = 0;
  return RunTrapped(scriptRun, run.LogPath, "MakeSQL_DailyDataTB", step, [&] {
    step = kFirstDay;
    const DateTime first = PeriodDate(run.DateFrom);
    step = kLastDay;
    const DateTime last = PeriodDate(run.DateTo);
    const int16_t periodDays = CheckedInteger(Value(int64_t{last.days} - first.days + 1));
    std::vector<DateTime> days;
    for (int number = 0; number < periodDays; ++number) days.push_back(first.AddDays(number));
    for (const int32_t touched : scriptRun.tally.TouchedDays()) {
      if (touched < first.days || touched > last.days) days.push_back(DateTime{touched, 0});
    }
    DailySettlement settlement(run.Settlement(), days);
    for (const DateTime& day : days) WriteDay(run, scriptRun.script, settlement, day, step);
    step = kEndLine;
    MsgFile("MakeSQL ... (6) DailyDataTB", run.LogPath);
  });
}

}  // namespace ferrix
