// Card payments of config.mdb into CardItemTB.
#include <optional>

#include "db/convert.h"
#include "export/card_item.h"
#include "export/export.h"
#include "export/mark_batch.h"
#include "export/period.h"
#include "export/read_span.h"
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
  void CloseMoreRows() override {
    CloseQuietly(saleCopies_);
    CloseQuietly(outsideSales_);
    copyReads_.reset();
    CloseQuietly(data_);
  }
  bool SentWithItsSale();
  Recordset& SentCopies(int32_t sale);

  static constexpr int32_t kOutsideSales = 0;
  std::unique_ptr<Database> data_;  // the data.mdb copies, opened when needed
  std::optional<ReadSpan> copyReads_;
  std::unique_ptr<Recordset> saleCopies_;
  std::unique_ptr<Recordset> outsideSales_;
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

// A resend replaces the period's card rows with the config.mdb copies.
bool CardExport::SentWithItsSale() {
  if (run_.ResendPeriod) return false;
  Recordset& copies = SentCopies(ToLng(rows_->Field("s_id")));
  bool sent = false;
  VisitRows(copies, [&] { sent = sent || SamePayment(copies, *rows_); });
  return sent;
}

// The payments outside sales all have s_id 0, so their copies are read once:
// read for each of them, they would cost the square of their number.
Recordset& CardExport::SentCopies(int32_t sale) {
  if (sale == kOutsideSales && outsideSales_) return *outsideSales_;
  if (!data_ && OpenDatabase(data_, run_.DataDbPath)) copyReads_.emplace(*data_);
  if (copyReads_) copyReads_->BeginRow();
  std::unique_ptr<Recordset> copies =
      OpenRows(data_.get(),
               std::string(kCardQueryColumns) + "  FROM Credit2  Where s_id=?   And c_upload = -1",
               dbOpenSnapshot, {sale});
  if (copyReads_) copyReads_->EndRow();
  std::unique_ptr<Recordset>& kept = sale == kOutsideSales ? outsideSales_ : saleCopies_;
  CloseQuietly(kept);
  kept = std::move(copies);
  return *kept;
}

}  // namespace

bool MakeSQL_Credit2(const ExportSettings& run, ScriptRun& scriptRun) {
  return CardExport(run, scriptRun).Run();
}

}  // namespace ferrix
