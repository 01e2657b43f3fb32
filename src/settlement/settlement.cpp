#include "settlement/settlement.h"

#include <cmath>
#include <initializer_list>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <unordered_map>
#include <utility>
#include <vector>

#include "db/convert.h"
#include "db/engine.h"
#include "db/jet.h"
#include "log/log.h"
#include "settlement/long_arithmetic.h"

namespace ferrix {
namespace {

constexpr char kModule[] = "lib_결산";
constexpr char kCardMeans[] = "카드";
constexpr int16_t kVatRateWhenNull = 10;

// The set_basic row's settings.
struct Settings {
  int16_t vatRate = 0;  // only its being 0 or not matters
  bool serviceChargeEnabled = false;
  bool serviceChargeIncluded = false;
};

// One shop database, kept open from day to day, and the one recordset open
// on it, which is closed, errors ignored, when the next query opens and when
// the day ends.
class ShopDatabase {
 public:
  ShopDatabase(std::string path, std::string runLogPath)
      : path_(std::move(path)), runLogPath_(std::move(runLogPath)) {}
  ~ShopDatabase() {
    CloseRows();
    try {
      if (database_) database_->Close();
    } catch (...) {
    }
  }
  ShopDatabase(const ShopDatabase&) = delete;
  ShopDatabase& operator=(const ShopDatabase&) = delete;

  // Opened at the first day and, while it cannot be, tried again (and the
  // failure logged) every day.
  void Connect() {
    if (!database_ || !database_->IsOpen()) JetOpenDB(database_, path_, runLogPath_);
  }

  // On its first row. A query that could not be opened (logged by the
  // database layer) raises error 91 here, as its first use would.
  Recordset& Open(const std::string& source, int type = dbOpenDynaset) {
    CloseRows();
    JetOpenRST(database_.get(), rows_, source, type);
    if (!rows_) engine::Raise(kObjectNotSet);
    return *rows_;
  }

  void CloseRows() {
    try {
      if (rows_) rows_->Close();
    } catch (...) {
    }
    rows_.reset();
  }

  std::string path_;
  std::string runLogPath_;
  std::unique_ptr<Database> database_;
  std::unique_ptr<Recordset> rows_;
};

// A value read as ToLng reads it, except that a number that does not fit in
// 32 bits is an overflow, not 0: the views sum a whole day, and a mis-keyed
// bill must not turn the day's total into 0.
int32_t Figure(const Value& value) {
  return RoundToLong(ToRoundedNumber(value));
}

int32_t Lng(const Recordset& rows, std::string_view column) {
  return Figure(rows.Field(column));
}

void AddColumn(int32_t& figure, const Recordset& rows, std::string_view column) {
  figure = AddLong(figure, Lng(rows, column));
}

// A set_basic2 row is in force from its rDate on; a Null rDate never is.
bool InForceOn(const Value& rDate, const DateTime& day) {
  if (rDate.IsNull()) return false;
  if (const auto* moment = std::get_if<DateTime>(&rDate.data())) return *moment <= day;
  if (const auto* text = std::get_if<std::string>(&rDate.data())) {
    if (const auto moment = DateTime::Parse(*text)) return *moment <= day;
  }
  throw Error(kTypeMismatch, "Type mismatch");
}

// A quotient of figures; 0 when there is nothing to divide by.
int32_t Quotient(double dividend, int32_t divisor, double factor = 1) {
  return divisor == 0 ? 0 : RoundToLong(dividend / divisor * factor);
}

// What one source of the figures gives one day: its rows folded into the
// figures it sets, the number of its rows, and the error that ended the fold
// (the rows after it are counted but not folded, as the day's own query
// would have stopped there).
struct SourceDay {
  DailyFigures figures;
  int32_t rows = 0;
  std::optional<Error> error;
};

// A query that the settlement runs for each day, read for many days at once:
// "select WHERE dayColumn IN (the days) rest". Without an index on its day,
// a query per day would read the whole table every day.
struct DaySource {
  const char* select;
  const char* dayColumn = "rdate";
  const char* rest = "";
  void (*fold)(SourceDay& day, const Recordset& row);
  std::vector<int32_t DailyFigures::*> fields;  // what it gives the day
  int32_t DailyFigures::*count = nullptr;       // the day's number of rows, if asked
  bool added = false;     // its figures are added to the ones before, not assigned
  bool cardDays = false;  // its days are qryCardItem's texts, not dates
};

// The form in which a day stands in a source's filter, and in which its rows
// name their day.
std::string DayKey(const DaySource& source, const DateTime& day) {
  return source.cardDays ? day.Format("yy.MM.dd") : day.DateOnly().Text();
}

std::string DayLiteral(const DaySource& source, const DateTime& day) {
  return source.cardDays ? "'" + DayKey(source, day) + "'" : "#" + day.Format("yyyy-MM-dd") + "#";
}

// Days named by one query. Where the day has no index, every query reads the
// whole table while it holds the file's lock, and a stored query also sums
// every day it names meanwhile: a week at a time keeps the till's wait near
// that of one day's query, at a scan a week instead of a scan a day.
constexpr size_t kDaysPerQuery = 7;
// qryCardItem's day is worked out from each row, so that no index can serve
// it and every query reads all the card payments: the days go in at once.
constexpr size_t kCardDaysPerQuery = 1000;

// The rows of one source for the days of a run. A day not yet read is read
// with every other day of the run not yet read; a read that fails raises at
// the day that asked for it and is tried again by the next.
class DayRows {
 public:
  explicit DayRows(const DaySource& source) : source_(source) {}

  const DaySource& source() const { return source_; }

  const SourceDay& Of(ShopDatabase& database, const std::vector<DateTime>& runDays,
                      const DateTime& day) {
    const std::string key = DayKey(source_, day);
    if (const auto found = days_.find(key); found != days_.end()) return found->second;
    std::vector<DateTime> unread{day};
    for (const DateTime& other : runDays) {
      const std::string otherKey = DayKey(source_, other);
      if (otherKey != key && !days_.contains(otherKey)) unread.push_back(other);
    }
    const size_t perQuery = source_.cardDays ? kCardDaysPerQuery : kDaysPerQuery;
    for (size_t first = 0; first < unread.size(); first += perQuery) {
      Read(database, std::span(unread).subspan(first, std::min(perQuery, unread.size() - first)));
    }
    return days_.at(key);
  }

 private:
  void Read(ShopDatabase& database, std::span<const DateTime> days) {
    std::string sql = std::string(source_.select) + "WHERE " + source_.dayColumn + " IN (";
    std::unordered_map<std::string, SourceDay> read;
    for (const DateTime& day : days) {
      if (!read.empty()) sql += ", ";
      sql += DayLiteral(source_, day);
      read.try_emplace(DayKey(source_, day));
    }
    sql += std::string(")") + source_.rest;
    Recordset& rows = database.Open(sql, dbOpenForwardOnly);
    for (; !rows.Eof(); rows.MoveNext()) {
      const auto day = read.find(rows.Field(source_.dayColumn).Text());
      if (day != read.end()) Add(day->second, rows);
    }
    database.CloseRows();
    days_.merge(read);
  }

  void Add(SourceDay& day, const Recordset& row) const {
    ++day.rows;
    if (source_.count) day.figures.*source_.count = day.rows;
    if (day.error) return;
    try {
      source_.fold(day, row);
    } catch (const Error& error) {
      day.error = error;
    }
  }

  const DaySource& source_;
  std::unordered_map<std::string, SourceDay> days_;
};

// Folds: one row of a day into the day's figures, in the order of the day's
// own query. The first-row sources take only the first.

void FoldDayCounters(SourceDay& day, const Recordset& row) {
  if (day.rows > 1) return;
  DailyFigures& f = day.figures;
  f.Sijae = Lng(row, "hand_amount");
  f.CashboxOpen =
      AddLong(AddLong(Lng(row, "num_drawer"), Lng(row, "num_drawer2")), Lng(row, "num_drawer3"));
  f.BillCnt = Lng(row, "num_paper");
  f.CancelCnt = Lng(row, "num_cancel");
}

// Assignments, not sums: the last row of each kind decides.
void FoldCreditReceipt(SourceDay& day, const Recordset& row) {
  const bool byCard = row.Field("etc").Text() == kCardMeans;
  (byCard ? day.figures.CreditCard : day.figures.CreditCash) = Lng(row, "price_ins");
}

void FoldTicketSale(SourceDay& day, const Recordset& row) {
  if (day.rows == 1) day.figures.GiftSale = Lng(row, "price_gets");
}

void FoldFreeGift(SourceDay& day, const Recordset& row) {
  AddColumn(day.figures.GiftCnt, row, "nos");
}

void FoldBooking(SourceDay& day, const Recordset& row) {
  AddColumn(day.figures.Prepay, row, "first_payment");
}

void FoldCardSale(SourceDay& day, const Recordset& row) {
  AddColumn(day.figures.CardSale, row, "price_cards");
}

void FoldCardPayment(SourceDay& day, const Recordset& row) {
  AddColumn(day.figures.CardPayment, row, "price_cards");
}

void FoldCardCancel(SourceDay& day, const Recordset& row) {
  AddColumn(day.figures.CardCancel, row, "price_cards");
}

void FoldCreditTerminate(SourceDay& day, const Recordset& row) {
  if (day.rows == 1) day.figures.CreditEnd = Lng(row, "prices");
}

void FoldSale(SourceDay& day, const Recordset& row) {
  AddColumn(day.figures.MagaChange, row, "price_change");
  AddColumn(day.figures.Updown, row, "price_trim");
}

void FoldNothing(SourceDay&, const Recordset&) {}

void FoldItemSums(SourceDay& day, const Recordset& row) {
  AddColumn(day.figures.TotCost, row, "cost_amounts");
  AddColumn(day.figures.TotMargin, row, "margin_amounts");
}

void FoldSalesSums(SourceDay& day, const Recordset& row) {
  DailyFigures& f = day.figures;
  AddColumn(f.CreditSale, row, "price_credits");
  AddColumn(f.Discount, row, "price_discounts");
  AddColumn(f.Service, row, "price_services");
  AddColumn(f.CouponUse, row, "price_coupons");
  AddColumn(f.GiftUse, row, "price_tickets");
  AddColumn(f.GiftCash, row, "price_free_gifts");
  AddColumn(f.Bongsa, row, "price_gratuitys");
  AddColumn(f.Payout, row, "price_payouts");
  AddColumn(f.Vat, row, "price_vats");
  AddColumn(f.VisitorCnt, row, "customer_nos");
  AddColumn(f.VisitorMale, row, "customer_nos_male");
  AddColumn(f.VisitorFemale, row, "customer_nos_female");
  AddColumn(f.TableCnt, row, "team_nos");
  AddColumn(f.CouponCnt, row, "coupons");
}

void FoldTotal(SourceDay& day, const Recordset& row) {
  AddColumn(day.figures.TotPrice, row, "sa");
}

// The outgo sums are one aggregate row per day.
void FoldOutlay(SourceDay& day, const Recordset& row) {
  day.figures.Outlay = Lng(row, "JiGeupAekS");
}

void FoldCashOut(SourceDay& day, const Recordset& row) {
  day.figures.CashOut = Lng(row, "JiGeupAekS");
}

void FoldCashIn(SourceDay& day, const Recordset& row) {
  day.figures.CashIn = Lng(row, "prices");
}

using F = DailyFigures;

const DaySource kDayCounters{.select = "SELECT * FROM set_basic3 ",
                             .fold = FoldDayCounters,
                             .fields = {&F::Sijae, &F::CashboxOpen, &F::BillCnt, &F::CancelCnt}};
const DaySource kCreditReceipts{.select = "SELECT * FROM qryRstCredit ",
                                .fold = FoldCreditReceipt,
                                .fields = {&F::CreditCard, &F::CreditCash}};
const DaySource kTicketSales{
    .select = "SELECT * FROM qryRstTicket ", .fold = FoldTicketSale, .fields = {&F::GiftSale}};
const DaySource kFreeGifts{
    .select = "SELECT * FROM qryRstFreeGift ", .fold = FoldFreeGift, .fields = {&F::GiftCnt}};
// The day filter of the bookings compares indate.
const DaySource kBookings{.select = "SELECT * FROM booking ",
                          .dayColumn = "indate",
                          .fold = FoldBooking,
                          .fields = {&F::Prepay}};
const DaySource kCardSales{.select = "SELECT day, price_cards FROM qryCardItem ",
                           .dayColumn = "day",
                           .rest =
                               " AND (kind<>3) AND(kind2<>2 AND is_cancel=False) AND s_id>0 AND "
                               "is_credit=false",
                           .fold = FoldCardSale,
                           .fields = {&F::CardSale},
                           .cardDays = true};
const DaySource kCardPayments{
    .select = "SELECT day, price_cards FROM qryCardItem ",
    .dayColumn = "day",
    .rest = " AND (kind<>3) AND (kind2<>2 AND is_cancel=False) AND s_id=0",
    .fold = FoldCardPayment,
    .fields = {&F::CardPayment},
    .cardDays = true};
const DaySource kCardCancels{.select = "SELECT day, price_cards FROM qryCardItem ",
                             .dayColumn = "day",
                             .rest = " AND (kind<>3) AND (kind2=2 AND is_cancel=False) AND s_id=0",
                             .fold = FoldCardCancel,
                             .fields = {&F::CardCancel},
                             .cardDays = true};
const DaySource kCreditTerminations{.select = "SELECT * FROM qryRstCreditTerminate ",
                                    .fold = FoldCreditTerminate,
                                    .fields = {&F::CreditEnd}};
// Only the two figures: a sale's texts, a long remark among them, stay unread.
const DaySource kSales{.select = "SELECT rdate, price_change, price_trim FROM selling ",
                       .fold = FoldSale,
                       .fields = {&F::JumunCnt, &F::MagaChange, &F::Updown},
                       .count = &F::JumunCnt};
const DaySource kServiceItems{.select = "SELECT rdate FROM selling_item ",
                              .rest = " AND is_service=True",
                              .fold = FoldNothing,
                              .fields = {&F::ServiceCnt},
                              .count = &F::ServiceCnt};
const DaySource kItemSums{.select = "SELECT * FROM qryRstSellingItemSum ",
                          .fold = FoldItemSums,
                          .fields = {&F::TotCost, &F::TotMargin}};
const DaySource kSalesSums{
    .select = "SELECT * FROM qryRstSelling ",
    .fold = FoldSalesSums,
    .fields = {&F::CreditSale, &F::Discount, &F::Service, &F::CouponUse, &F::GiftUse, &F::GiftCash,
               &F::Bongsa, &F::Payout, &F::Vat, &F::VisitorCnt, &F::VisitorMale, &F::VisitorFemale,
               &F::TableCnt, &F::CouponCnt}};
const DaySource kTotals{
    .select = "SELECT * FROM qryRstSum ", .fold = FoldTotal, .fields = {&F::TotPrice}};
const DaySource kOutlays{.select = "SELECT rdate, Sum(price) as JiGeupAekS FROM outgo_item ",
                         .rest = " AND (etc_type=1 OR etc_type=2 OR etc_type=4)  GROUP BY rdate",
                         .fold = FoldOutlay,
                         .fields = {&F::Outlay}};
const DaySource kPaidOutlays{
    .select = "SELECT rdate, Sum(JiGeupAek) as JiGeupAekS FROM outgo_item ",
    .rest = " AND (etc_type=3 OR etc_type=5)  GROUP BY rdate",
    .fold = FoldOutlay,
    .fields = {&F::Outlay},
    .added = true};
const DaySource kCashOuts{.select = "SELECT rdate, Sum(JiGeupAek) as JiGeupAekS FROM outgo_item ",
                          .rest = " AND (etc_type=2 OR etc_type=3 OR etc_type=6)  GROUP BY rdate",
                          .fold = FoldCashOut,
                          .fields = {&F::CashOut}};
const DaySource kCashIns{.select = "SELECT rdate, Sum(price) as prices FROM outgo_item ",
                         .rest = " AND (etc_type=9) GROUP BY rdate",
                         .fold = FoldCashIn,
                         .fields = {&F::CashIn}};

// set_basic2, newest first: the first row dated on or before a day is in force.
struct StaffRow {
  Value rDate;
  Value employees;
  Value seats;
};

}  // namespace

// What a run's days share: the open databases, the settings and the rows of
// every day, read once.
struct SettlementState {
  SettlementState(const SettlementSettings& shop, std::vector<DateTime> days)
      : days(std::move(days)),
        config(shop.ConfigDbPath, shop.LogPath),
        data(shop.DataDbPath, shop.LogPath),
        outgo(shop.OutgoDbPath, shop.LogPath) {}

  std::vector<DateTime> days;
  ShopDatabase config;
  ShopDatabase data;
  ShopDatabase outgo;
  std::optional<Settings> settings;
  std::optional<std::vector<StaffRow>> staff;
  DayRows dayCounters{kDayCounters}, creditReceipts{kCreditReceipts}, ticketSales{kTicketSales},
      freeGifts{kFreeGifts}, bookings{kBookings}, cardSales{kCardSales},
      cardPayments{kCardPayments}, cardCancels{kCardCancels},
      creditTerminations{kCreditTerminations}, sales{kSales}, serviceItems{kServiceItems},
      itemSums{kItemSums}, salesSums{kSalesSums}, totals{kTotals}, outlays{kOutlays},
      paidOutlays{kPaidOutlays}, cashOuts{kCashOuts}, cashIns{kCashIns};
};

namespace {

// One call of GetDailyData: the steps in their order, each numbered for the
// error report.
class DayComputation {
 public:
  DayComputation(const SettlementSettings& shop, SettlementState& state, const DateTime& day)
      : shop_(shop), state_(state), day_(day) {}

  void Run() {
    At(1);
    applyDCinRO_ = ReadBoolean(shop_.ApplyDCinRO);
    ReadConfig();
    ReadData();
    At(26);
    if (settings_.serviceChargeEnabled && !settings_.serviceChargeIncluded) {
      f_.TotPrice = AddLong(f_.TotPrice, f_.Bongsa);
    }
    ReadOutgo();
    Derive();
  }

  // The recordsets of the day, closed whatever ended it.
  ~DayComputation() {
    for (ShopDatabase* database : {&state_.config, &state_.data, &state_.outgo}) {
      database->CloseRows();
    }
  }
  DayComputation(const DayComputation&) = delete;
  DayComputation& operator=(const DayComputation&) = delete;

  int statement() const { return statement_; }

 private:
  void At(int statement) { statement_ = statement; }

  // The source's figures of the day, then what ended its rows.
  void Take(DayRows& rows, ShopDatabase& database) {
    const SourceDay& part = rows.Of(database, state_.days, day_);
    for (const auto field : rows.source().fields) {
      f_.*field =
          rows.source().added ? AddLong(f_.*field, part.figures.*field) : part.figures.*field;
    }
    if (part.error) throw *part.error;
  }

  // Each source at its statement number.
  using Sources = std::initializer_list<std::pair<int, DayRows*>>;
  void TakeInOrder(ShopDatabase& database, Sources sources) {
    for (const auto& [statement, rows] : sources) {
      At(statement);
      Take(*rows, database);
    }
  }

  // The database connected at its statement number, then its sources.
  void TakeFrom(int connect, ShopDatabase& database, Sources sources) {
    At(connect);
    database.Connect();
    TakeInOrder(database, sources);
  }

  void ReadConfig() {
    At(2);
    ShopDatabase& config = state_.config;
    config.Connect();
    At(3);
    if (!state_.settings) state_.settings = ReadSettings(config.Open("set_basic", dbOpenTable));
    settings_ = *state_.settings;
    At(4);
    if (!state_.staff) {
      state_.staff = ReadStaff(config.Open("SELECT * FROM set_basic2 ORDER BY si2_id DESC"));
    }
    TakeStaffInForce(*state_.staff);
    TakeInOrder(config, {{5, &state_.dayCounters},
                         {6, &state_.creditReceipts},
                         {7, &state_.ticketSales},
                         {8, &state_.freeGifts},
                         {9, &state_.bookings},
                         {10, &state_.cardSales},
                         {11, &state_.cardPayments},
                         {12, &state_.cardCancels}});
  }

  static Settings ReadSettings(const Recordset& basic) {
    Settings settings;
    if (basic.Eof()) return settings;
    const Value rate = basic.Field("rate_surtax");
    settings.vatRate = rate.IsNull() ? kVatRateWhenNull : ToInteger(Figure(rate));
    if (!ToBool(basic.Field("enable_rate_surtax"))) settings.vatRate = 0;
    settings.serviceChargeEnabled = ToBool(basic.Field("enable_rate_sacrifice_price"));
    settings.serviceChargeIncluded = ToBool(basic.Field("include_rate_sacrifice_price"));
    return settings;
  }

  static std::vector<StaffRow> ReadStaff(Recordset& staff) {
    std::vector<StaffRow> rows;
    for (; !staff.Eof(); staff.MoveNext()) {
      rows.push_back({staff.Field("rDate"), staff.Field("num_employee"), staff.Field("num_table")});
    }
    return rows;
  }

  // Rows newest first: the first one dated on or before the day is in force.
  void TakeStaffInForce(const std::vector<StaffRow>& staff) {
    for (const StaffRow& row : staff) {
      if (InForceOn(row.rDate, day_)) {
        f_.EmployeeCnt = Figure(row.employees);
        f_.SeatCnt = Figure(row.seats);
        return;
      }
    }
  }

  void ReadData() {
    TakeFrom(13, state_.data,
             {{14, &state_.creditTerminations},
              {15, &state_.sales},
              {16, &state_.serviceItems},
              {17, &state_.itemSums},
              {18, &state_.salesSums},
              {19, &state_.totals}});
    At(20);
    if (f_.Bongsa > 0 && !settings_.serviceChargeEnabled) {
      f_.TotPrice = AddLong(f_.TotPrice, f_.Bongsa);
    }
  }

  void ReadOutgo() {
    TakeFrom(21, state_.outgo,
             {{22, &state_.outlays},
              {23, &state_.paidOutlays},
              {24, &state_.cashOuts},
              {25, &state_.cashIns}});
  }

  void Derive() {
    At(27);
    int32_t deductions = AddLong(f_.CreditSale, f_.Discount);
    for (int32_t amount : {f_.CardSale, f_.CouponUse, f_.GiftUse, f_.GiftCash}) {
      deductions = AddLong(deductions, amount);
    }
    f_.CashSale = AddLong(SubtractLong(f_.TotPrice, deductions), f_.CashIn);
    At(28);
    if (settings_.vatRate != 0) {
      int32_t taxed = f_.TotPrice;
      for (int32_t amount : {f_.Discount, f_.CouponUse, f_.GiftCash, f_.GiftUse}) {
        taxed = SubtractLong(taxed, amount);
      }
      // One eleventh of the VAT-inclusive amount, whatever the rate.
      f_.Vat = RoundToLong(RoundTo(taxed / 1.1 * 0.1, 0));
    }
    At(29);
    f_.RealSale =
        SubtractLong(SubtractLong(AddLong(f_.TotPrice, f_.Updown), f_.Discount), f_.CouponUse);
    if (applyDCinRO_) f_.RealSale = SubtractLong(f_.RealSale, f_.Bongsa);
    At(30);
    f_.VisitorCost = Quotient(f_.TotPrice, f_.VisitorCnt);
    At(31);
    f_.TableCost = Quotient(f_.TotPrice, f_.TableCnt);
    At(32);
    f_.EmpVisitCnt = Quotient(f_.VisitorCnt, f_.EmployeeCnt);
    f_.EmpSale = Quotient(f_.TotPrice, f_.EmployeeCnt);
    At(33);
    f_.SeatChange = Quotient(f_.VisitorCnt, f_.SeatCnt, 100);
  }

  const SettlementSettings& shop_;
  SettlementState& state_;
  DateTime day_;
  bool applyDCinRO_ = false;  // the service charge is deducted from net sales too
  Settings settings_;
  DailyFigures& f_ = Figures();
  int statement_ = 0;
};

}  // namespace

DailyFigures& Figures() {
  static DailyFigures figures;
  return figures;
}

bool ClearDailyFigures() {
  Figures() = DailyFigures{};
  return true;
}

double RoundTo(double x, int n) {
  const double scale = std::pow(10.0, n);
  return std::floor(x * scale + 0.5) / scale;
}

DailySettlement::DailySettlement(SettlementSettings shop, std::vector<DateTime> days)
    : shop_(std::move(shop)), state_(std::make_unique<SettlementState>(shop_, std::move(days))) {}

DailySettlement::~DailySettlement() = default;

bool GetDailyData(const SettlementSettings& shop, const DateTime& LookupDate) {
  return DailySettlement(shop).GetDailyData(LookupDate);
}

bool DailySettlement::GetDailyData(const DateTime& LookupDate) {
  ClearDailyFigures();
  DayComputation computation(shop_, *state_, LookupDate);
  try {
    computation.Run();
    return true;
  } catch (const std::exception& failure) {
    const auto* error = dynamic_cast<const Error*>(&failure);
    ReportStandard(kModule, "GetDailyData", "(LookupDate:=" + LookupDate.Text() + ")",
                   {computation.statement(), error ? error->code() : 0, failure.what()});
    return false;
  }
}

}  // namespace ferrix
