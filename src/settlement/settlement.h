// The settlement figures of one business day, computed from the three shop
// databases and kept in one process-wide record until the next day's call.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "db/value.h"

namespace ferrix {

// Amounts in whole currency units, counts as plain numbers.
struct DailyFigures {
  int32_t VisitorCost = 0;  // sales per visitor
  int32_t GiftCnt = 0;
  int32_t GiftCash = 0;
  int32_t CashboxOpen = 0;
  int32_t MagaChange = 0;
  int32_t Banpum = 0;  // no source: always 0
  int32_t Bongsa = 0;  // service charge
  int32_t Vat = 0;
  int32_t GiftUse = 0;
  int32_t GiftSale = 0;
  int32_t Service = 0;
  int32_t ServiceCnt = 0;
  int32_t Prepay = 0;
  int32_t VisitorCnt = 0;
  int32_t VisitorMale = 0;
  int32_t VisitorFemale = 0;
  int32_t Sijae = 0;  // cash on hand
  int32_t RealSale = 0;
  int32_t CreditSale = 0;
  int32_t CreditEnd = 0;
  int32_t CreditCard = 0;
  int32_t CreditCash = 0;
  int32_t BillCnt = 0;
  int32_t Updown = 0;  // rounding adjustments
  int32_t EmployeeCnt = 0;
  int32_t SeatCnt = 0;
  int32_t SeatChange = 0;  // visitors per seat in percent
  int32_t JumunCnt = 0;
  int32_t Outlay = 0;
  int32_t EmpVisitCnt = 0;
  int32_t EmpSale = 0;
  int32_t TotMargin = 0;
  int32_t TotCost = 0;
  int32_t TotPrice = 0;  // gross sales
  int32_t CashOut = 0;
  int32_t CancelCnt = 0;
  int32_t Card = 0;  // no source: always 0
  int32_t CardSale = 0;
  int32_t CardCancel = 0;
  int32_t CardPayment = 0;
  int32_t CouponCnt = 0;
  int32_t CouponUse = 0;
  int32_t TableCost = 0;
  int32_t TableCnt = 0;
  int32_t Payout = 0;
  int32_t Discount = 0;
  int32_t CashSale = 0;
  int32_t CashIn = 0;

  bool operator==(const DailyFigures&) const = default;
};

// What the figures are computed from: the three shop databases, the run log
// for a database that cannot be opened, and the stored value of config.ini's
// [NewType] ApplyDCinRO (the service charge is deducted from net sales too),
// which is read as a flag with the figures.
struct SettlementSettings {
  std::string ConfigDbPath;
  std::string DataDbPath;
  std::string OutgoDbPath;
  std::string LogPath;
  Value ApplyDCinRO{false};
};

// The one record, written by GetDailyData and read right after it.
DailyFigures& Figures();

// Computes the figures of the day into Figures(), which it clears first.
// False when an error ended the computation: the report goes to MsgDebug and
// the figures computed up to the error stay, the rest 0.
bool GetDailyData(const SettlementSettings& shop, const DateTime& LookupDate);

struct SettlementState;

// GetDailyData for the days of one run: the databases stay open from day to
// day, and each of the settlement's queries reads the rows of the run's days
// together (a week of days a query), at the first day that needs them. A day
// outside them is read when it is asked for.
class DailySettlement {
 public:
  explicit DailySettlement(SettlementSettings shop, std::vector<DateTime> days = {});
  ~DailySettlement();
  DailySettlement(const DailySettlement&) = delete;
  DailySettlement& operator=(const DailySettlement&) = delete;

  bool GetDailyData(const DateTime& LookupDate);

 private:
  SettlementSettings shop_;
  std::unique_ptr<SettlementState> state_;
};

// All 48 figures to 0; always true.
bool ClearDailyFigures();

// The largest whole number not above x * 10^n + 0.5, divided by 10^n.
double RoundTo(double x, int n);

}  // namespace ferrix
