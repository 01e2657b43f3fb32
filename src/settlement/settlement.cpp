#include "settlement/settlement.h"

#include <cmath>
#include <memory>
#include <optional>
#include <string>
#include <unordered_map>
#include <utility>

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

// The card payments of qryCardItem by kind.
constexpr char kCardSaleFilter[] =
    "(kind<>3) AND(kind2<>2 AND is_cancel=False) AND s_id>0 AND is_credit=false";
constexpr char kCardPaymentFilter[] = "(kind<>3) AND (kind2<>2 AND is_cancel=False) AND s_id=0";
constexpr char kCardCancelFilter[] = "(kind<>3) AND (kind2=2 AND is_cancel=False) AND s_id=0";

struct Settings {
  bool applyDCinRO = false;  // the service charge is deducted from net sales too
  int16_t vatRate = 0;       // only its being 0 or not matters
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
    if (!database_ || !database_->handle()) JetOpenDB(database_, path_, runLogPath_);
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

// Sum of one column over all rows.
int32_t SumOf(Recordset& rows, std::string_view column) {
  int32_t sum = 0;
  for (; !rows.Eof(); rows.MoveNext()) sum = AddLong(sum, Lng(rows, column));
  return sum;
}

std::string ReplaceAll(std::string text, const std::string& from, const std::string& to) {
  for (size_t at = text.find(from); at != std::string::npos; at = text.find(from, at + to.size())) {
    text.replace(at, from.size(), to);
  }
  return text;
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

// One card sum of a day: the sum, or the error that summing its rows raised.
struct CardDay {
  int32_t sum = 0;
  std::optional<Error> error;
};

// The card sums of one kind for every day at once: qryCardItem has no index
// on its day, so a query per day would read every card payment every day.
class CardSums {
 public:
  explicit CardSums(const char* filter) : filter_(filter) {}

  // The day's sum, raising what summing its rows raised. The payments are
  // read at the first call; a read that fails is tried again at the next.
  int32_t Of(ShopDatabase& config, const std::string& day) {
    if (!read_) Read(config);
    const auto found = days_.find(day);
    if (found == days_.end()) return 0;
    if (found->second.error) throw *found->second.error;
    return found->second.sum;
  }

 private:
  void Read(ShopDatabase& config) {
    days_.clear();
    Recordset& rows = config.Open(std::string("SELECT day, price_cards FROM qryCardItem WHERE ") +
                                      filter_,
                                  dbOpenForwardOnly);
    for (; !rows.Eof(); rows.MoveNext()) Add(rows);
    config.CloseRows();
    read_ = true;
  }

  // Rows in the order the day's own query reads them, each day's sum
  // stopping at its first error as that query would.
  void Add(const Recordset& row) {
    const Value day = row.Field("day");
    const auto* text = std::get_if<std::string>(&day.data());
    if (!text) return;  // no day: matched by no day's filter
    CardDay& sum = days_[*text];
    if (sum.error) return;
    try {
      sum.sum = AddLong(sum.sum, Lng(row, "price_cards"));
    } catch (const Error& error) {
      sum.error = error;
    }
  }

  const char* filter_;
  bool read_ = false;
  std::unordered_map<std::string, CardDay> days_;
};

}  // namespace

// What a run's days share: the open databases and the card sums.
struct SettlementState {
  explicit SettlementState(const SettlementSettings& shop)
      : config(shop.ConfigDbPath, shop.LogPath),
        data(shop.DataDbPath, shop.LogPath),
        outgo(shop.OutgoDbPath, shop.LogPath) {}

  ShopDatabase config;
  ShopDatabase data;
  ShopDatabase outgo;
  CardSums cardSales{kCardSaleFilter};
  CardSums cardPayments{kCardPaymentFilter};
  CardSums cardCancels{kCardCancelFilter};
};

namespace {

// One call of GetDailyData: the steps in their order, each numbered for the
// error report.
class DayComputation {
 public:
  DayComputation(const SettlementSettings& shop, SettlementState& state, const DateTime& day)
      : shop_(shop),
        state_(state),
        day_(day),
        rdateFilter_("WHERE rdate = #" + day.Format("yyyy-MM-dd") + "#"),
        cardDay_(day.Format("yy.MM.dd")) {}

  void Run() {
    At(1);
    settings_.applyDCinRO = ReadBoolean(shop_.ApplyDCinRO);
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

  void ReadConfig() {
    At(2);
    ShopDatabase& config = state_.config;
    config.Connect();
    At(3);
    ReadSettings(config.Open("set_basic", dbOpenTable));
    At(4);
    ReadStaffInForce(config.Open("SELECT * FROM set_basic2 ORDER BY si2_id DESC"));
    At(5);
    ReadDayCounters(config.Open("SELECT * FROM set_basic3 " + rdateFilter_));
    At(6);
    ReadCreditReceipts(config.Open("SELECT * FROM qryRstCredit " + rdateFilter_));
    At(7);
    Recordset& tickets = config.Open("SELECT * FROM qryRstTicket " + rdateFilter_);
    if (!tickets.Eof()) f_.GiftSale = Lng(tickets, "price_gets");
    At(8);
    f_.GiftCnt = SumOf(config.Open("SELECT * FROM qryRstFreeGift " + rdateFilter_), "nos");
    At(9);
    const std::string bookings =
        ReplaceAll("SELECT * FROM booking " + rdateFilter_, "rdate", "indate");
    f_.Prepay = SumOf(config.Open(bookings), "first_payment");
    At(10);
    f_.CardSale = state_.cardSales.Of(config, cardDay_);
    At(11);
    f_.CardPayment = state_.cardPayments.Of(config, cardDay_);
    At(12);
    f_.CardCancel = state_.cardCancels.Of(config, cardDay_);
  }

  void ReadSettings(const Recordset& basic) {
    if (basic.Eof()) return;
    const Value rate = basic.Field("rate_surtax");
    settings_.vatRate = rate.IsNull() ? kVatRateWhenNull : ToInteger(Figure(rate));
    if (!ToBool(basic.Field("enable_rate_surtax"))) settings_.vatRate = 0;
    settings_.serviceChargeEnabled = ToBool(basic.Field("enable_rate_sacrifice_price"));
    settings_.serviceChargeIncluded = ToBool(basic.Field("include_rate_sacrifice_price"));
  }

  // Rows newest first: the first one dated on or before the day is in force.
  void ReadStaffInForce(Recordset& staff) {
    for (; !staff.Eof(); staff.MoveNext()) {
      if (InForceOn(staff.Field("rDate"), day_)) {
        f_.EmployeeCnt = Lng(staff, "num_employee");
        f_.SeatCnt = Lng(staff, "num_table");
        return;
      }
    }
  }

  void ReadDayCounters(const Recordset& counters) {
    if (counters.Eof()) return;
    f_.Sijae = Lng(counters, "hand_amount");
    f_.CashboxOpen = AddLong(AddLong(Lng(counters, "num_drawer"), Lng(counters, "num_drawer2")),
                             Lng(counters, "num_drawer3"));
    f_.BillCnt = Lng(counters, "num_paper");
    f_.CancelCnt = Lng(counters, "num_cancel");
  }

  // Assignments, not sums: the last row of each kind decides.
  void ReadCreditReceipts(Recordset& receipts) {
    for (; !receipts.Eof(); receipts.MoveNext()) {
      const bool byCard = receipts.Field("etc").Text() == kCardMeans;
      (byCard ? f_.CreditCard : f_.CreditCash) = Lng(receipts, "price_ins");
    }
  }

  void ReadData() {
    At(13);
    ShopDatabase& data = state_.data;
    data.Connect();
    At(14);
    Recordset& terminated = data.Open("SELECT * FROM qryRstCreditTerminate " + rdateFilter_);
    if (!terminated.Eof()) f_.CreditEnd = Lng(terminated, "prices");
    At(15);
    // Read in one go: a dynaset would read each sale again by its rowid. Only
    // the two figures: a sale's texts, a long remark among them, stay unread.
    Recordset& sales =
        data.Open("SELECT price_change, price_trim FROM selling " + rdateFilter_, dbOpenSnapshot);
    f_.JumunCnt = static_cast<int32_t>(sales.RecordCount());
    for (; !sales.Eof(); sales.MoveNext()) {
      AddColumn(f_.MagaChange, sales, "price_change");
      AddColumn(f_.Updown, sales, "price_trim");
    }
    At(16);
    f_.ServiceCnt = static_cast<int32_t>(
        data.Open("SELECT * FROM selling_item " + rdateFilter_ + " AND is_service=True")
            .RecordCount());
    At(17);
    Recordset& items = data.Open("SELECT * FROM qryRstSellingItemSum " + rdateFilter_);
    for (; !items.Eof(); items.MoveNext()) {
      AddColumn(f_.TotCost, items, "cost_amounts");
      AddColumn(f_.TotMargin, items, "margin_amounts");
    }
    At(18);
    SumSales(data.Open("SELECT * FROM qryRstSelling " + rdateFilter_));
    At(19);
    f_.TotPrice = SumOf(data.Open("SELECT * FROM qryRstSum " + rdateFilter_), "sa");
    At(20);
    if (f_.Bongsa > 0 && !settings_.serviceChargeEnabled) {
      f_.TotPrice = AddLong(f_.TotPrice, f_.Bongsa);
    }
  }

  void SumSales(Recordset& sales) {
    for (; !sales.Eof(); sales.MoveNext()) {
      AddColumn(f_.CreditSale, sales, "price_credits");
      AddColumn(f_.Discount, sales, "price_discounts");
      AddColumn(f_.Service, sales, "price_services");
      AddColumn(f_.CouponUse, sales, "price_coupons");
      AddColumn(f_.GiftUse, sales, "price_tickets");
      AddColumn(f_.GiftCash, sales, "price_free_gifts");
      AddColumn(f_.Bongsa, sales, "price_gratuitys");
      AddColumn(f_.Payout, sales, "price_payouts");
      AddColumn(f_.Vat, sales, "price_vats");
      AddColumn(f_.VisitorCnt, sales, "customer_nos");
      AddColumn(f_.VisitorMale, sales, "customer_nos_male");
      AddColumn(f_.VisitorFemale, sales, "customer_nos_female");
      AddColumn(f_.TableCnt, sales, "team_nos");
      AddColumn(f_.CouponCnt, sales, "coupons");
    }
  }

  void ReadOutgo() {
    At(21);
    ShopDatabase& outgo = state_.outgo;
    outgo.Connect();
    At(22);
    f_.Outlay = OutgoSum(outgo, "SELECT Sum(price) as JiGeupAekS FROM outgo_item ",
                         " AND (etc_type=1 OR etc_type=2 OR etc_type=4) ", "JiGeupAekS");
    At(23);
    f_.Outlay =
        AddLong(f_.Outlay, OutgoSum(outgo, "SELECT Sum(JiGeupAek) as JiGeupAekS FROM outgo_item ",
                                    " AND (etc_type=3 OR etc_type=5) ", "JiGeupAekS"));
    At(24);
    f_.CashOut = OutgoSum(outgo, "SELECT Sum(JiGeupAek) as JiGeupAekS FROM outgo_item ",
                          " AND (etc_type=2 OR etc_type=3 OR etc_type=6) ", "JiGeupAekS");
    At(25);
    f_.CashIn = OutgoSum(outgo, "SELECT Sum(price) as prices FROM outgo_item ", " AND (etc_type=9)",
                         "prices");
  }

  int32_t OutgoSum(ShopDatabase& outgo, const std::string& select, const char* typeFilter,
                   std::string_view column) const {
    const Recordset& sum = outgo.Open(select + rdateFilter_ + typeFilter);
    return sum.Eof() ? 0 : Lng(sum, column);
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
    if (settings_.applyDCinRO) f_.RealSale = SubtractLong(f_.RealSale, f_.Bongsa);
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
  std::string rdateFilter_;
  std::string cardDay_;  // the form of qryCardItem's day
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

DailySettlement::DailySettlement(SettlementSettings shop)
    : shop_(std::move(shop)), state_(std::make_unique<SettlementState>(shop_)) {}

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
