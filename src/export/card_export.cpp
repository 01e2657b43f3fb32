// Card payments of config.mdb into CardItemTB.
#include <algorithm>
#include <optional>
#include <span>
#include <unordered_set>
#include <vector>

#include "db/convert.h"
#include "export/card_item.h"
#include "export/export.h"
#include "export/mark_batch.h"
#include "export/period.h"
#include "export/row_export.h"
#include "export/script_run.h"
#include "export/source_rows.h"
#include "sysutil/events.h"

namespace ferrix {
namespace {

// The statement numbers that its error reports give (Erl).
constexpr int kBuildQuery = 1, kOpenConfig = 2, kOpenPayments = 3, kVisitPayments = 4,
              kWritePayment = 5, kMarkPayment = 6, kPumpEvents = 7, kSetMarks = 8, kLogLine = 9;

class CardExport final : public RowExport {
 public:
  CardExport(const ExportSettings& run, ScriptRun& scriptRun)
      : RowExport(run, scriptRun, "MakeSQL_Credit2", run.ConfigDbPath,
                  {kBuildQuery, kOpenConfig, kOpenPayments, kOpenPayments, kVisitPayments,
                   kSetMarks, kLogLine},
                  "MakeSQL ... (2) Credit2") {}

 private:
  std::string SourceQuery() const override;
  void WritePeriodRemovals() override;
  void ExportRow() override;
  void CloseMoreRows() override { CloseQuietly(data_); }
  void ReadSentCopiesOnce();
  bool SentWithItsSale();
  std::vector<int32_t> WaitingSales() const;
  void ReadSentCopies(std::span<const int32_t> sales);
  void ReadCopiesOf(std::span<const int32_t> sales);

  std::unique_ptr<Database> data_;  // the data.mdb copies, opened when needed
  // The sales whose copies are read, in order, and the copies' PaymentKeys.
  std::optional<std::vector<int32_t>> copiesRead_;
  std::unordered_set<std::string> sentCopies_;
};

void CardExport::WritePeriodRemovals() {
  scriptRun_.script.Write(PeriodRemoval(run_, "CardItemTB", "CI", "DAY"));
}

std::string CardExport::SourceQuery() const {
  const std::string rows =
      run_.ResendPeriod
          ? "  FROM Credit2  Where price_total > 0   And rdate >= #" + PeriodBound(run_.DateFrom) +
                "#   And rdate <= #" + PeriodBound(run_.DateTo) + "#"
          : "  FROM Credit2  Where price_total > 0   And (c_upload = 0 Or c_upload is null) ";
  return kCardQueryColumns + rows + " Order By Date";
}

// A payment that the sales export sent with its changed sale (the data.mdb
// copy, marked only after its line was synced), in this run or in an earlier
// one cut short before this export, is marked without a second line.
void CardExport::ExportRow() {
  step_ = kWritePayment;
  ReadFees(run_, scriptRun_);
  ReadSentCopiesOnce();
  marks_->BeginRow(*rows_, "Credit2");
  if (!SentWithItsSale()) {
    scriptRun_.script.Write(CardItemInsert(run_, scriptRun_, *rows_, SignNameForm::Text));
    scriptRun_.tally.Touch(rows_->Field("DAY"));
  }
  step_ = kMarkPayment;
  marks_->Mark(*rows_, "Credit2", {{"c_upload", kUploaded}});
  marks_->EndRow();
  step_ = kPumpEvents;
  DoEvents();
}

// The copies of all the waiting payments' sales are read at the first
// payment, a few hundred sales a query: a query per payment would cost a
// look-up of data.mdb each, and a scan each where s_id has no index. They are
// read before the payment's read span begins, which holds config.mdb against
// the till.
void CardExport::ReadSentCopiesOnce() {
  if (run_.ResendPeriod || copiesRead_) return;
  copiesRead_.emplace();
  ReadSentCopies(WaitingSales());
}

// A resend replaces the period's card rows with the config.mdb copies.
bool CardExport::SentWithItsSale() {
  if (run_.ResendPeriod) return false;
  const int32_t sale = ToLng(rows_->Field("s_id"));
  // A payment stored after the waiting sales were listed.
  if (!std::binary_search(copiesRead_->begin(), copiesRead_->end(), sale)) {
    ReadSentCopies(std::span(&sale, 1));
  }
  return sentCopies_.contains(PaymentKey(*rows_));
}

std::vector<int32_t> CardExport::WaitingSales() const {
  std::vector<int32_t> ids = SaleIds(
      *db_,
      "SELECT DISTINCT s_id  FROM Credit2  Where price_total > 0   And (c_upload = 0 Or c_upload "
      "is null) ");
  std::sort(ids.begin(), ids.end());
  return ids;
}

// The copies of the sales (in order) into sentCopies_. A sale whose copies
// cannot be read (a value too long) stays unread: its own payment raises
// that when it asks, and is held back alone.
void CardExport::ReadSentCopies(std::span<const int32_t> sales) {
  if (!data_) OpenDatabase(data_, run_.DataDbPath);
  for (size_t first = 0; first < sales.size(); first += kSalesPerLookUp) {
    const auto some = sales.subspan(first, std::min(kSalesPerLookUp, sales.size() - first));
    try {
      ReadCopiesOf(some);
    } catch (const Error& error) {
      if (error.code() != kValueTooLong || some.size() == 1) throw;
      for (const int32_t sale : some) {
        try {
          ReadCopiesOf(std::span(&sale, 1));
        } catch (const Error& saleError) {
          if (saleError.code() != kValueTooLong) throw;
        }
      }
    }
  }
}

void CardExport::ReadCopiesOf(std::span<const int32_t> sales) {
  const std::string query = std::string(kCardQueryColumns) + "  FROM Credit2  Where s_id " +
                            SalesList() + "   And c_upload = -1";
  std::unique_ptr<Recordset> copies =
      OpenRows(data_.get(), query, dbOpenSnapshot, SalesListParameters(sales));
  VisitRows(*copies, [&] { sentCopies_.insert(PaymentKey(*copies)); });
  copies->Close();
  // Sorted lists merge in the time of the shorter one.
  const auto read = copiesRead_->insert(copiesRead_->end(), sales.begin(), sales.end());
  std::inplace_merge(copiesRead_->begin(), read, copiesRead_->end());
}

}  // namespace

bool MakeSQL_Credit2(const ExportSettings& run, ScriptRun& scriptRun) {
  return CardExport(run, scriptRun).Run();
}

}  // namespace ferrix
