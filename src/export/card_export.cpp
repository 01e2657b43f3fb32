// Card payments of config.mdb into CardItemTB.
#include <optional>

#include "app/run_context.h"
#include "db/convert.h"
#include "export/card_item.h"
#include "export/export.h"
#include "export/mark_batch.h"
#include "export/script_procedure.h"
#include "export/script_run.h"
#include "export/upload_script.h"
#include "log/log.h"
#include "sysutil/events.h"

namespace ferrix {
namespace {

class CardExport {
 public:
  bool Run();

 private:
  void Export();
  void WritePeriodRemoval();
  std::string SourceQuery() const;
  void ExportPayment();
  bool SentWithItsSale();
  void CleanUp();

  const RunContext& ctx_ = Ctx();
  int step_ = 0;
  std::unique_ptr<Database> db_;
  std::unique_ptr<Database> data_;  // the data.mdb copies, opened when needed
  std::unique_ptr<Recordset> payments_;
  std::optional<MarkBatch> marks_;
};

bool CardExport::Run() {
  const bool done = RunTrapped("MakeSQL_Credit2", step_, [this] { Export(); });
  CleanUp();
  return done;
}

void CardExport::Export() {
  step_ = 1;
  const std::string query = SourceQuery();
  step_ = 2;
  JetOpenDB(db_, ctx_.ConfigDbPath);
  step_ = 3;
  payments_ = OpenRows(db_.get(), query);
  marks_.emplace(*db_, ctx_.ResendPeriod ? MarkScope::Whole : MarkScope::Rows);
  if (ctx_.ResendPeriod) WritePeriodRemoval();
  step_ = 4;
  VisitSource(*payments_, [this] { ExportPayment(); });
  step_ = 8;
  marks_->Finish();
  step_ = 9;
  MsgFile("MakeSQL ... (2) Credit2", ctx_.LogPath);
}

void CardExport::WritePeriodRemoval() {
  Script().Write(PeriodRemoval("CardItemTB", "CI", "DAY"));
}

std::string CardExport::SourceQuery() const {
  const std::string rows =
      ctx_.ResendPeriod
          ? "       [no] as sNo, is_cancel, kind, kind2, is_credit, c_upload, void, signname"
            "  FROM Credit2  Where price_total > 0   And rdate >= #" +
                PeriodBound(ctx_.DateFrom) + "#   And rdate <= #" + PeriodBound(ctx_.DateTo) + "#"
          : "       [no] as sNo, is_cancel, kind, kind2, is_credit, c_upload, void, SignName"
            "  FROM Credit2  Where price_total > 0   And (c_upload = 0 Or c_upload is null) ";
  return kCardQueryColumns + rows + " Order By Date";
}

// A payment that the sales export sent with its changed sale (the data.mdb
// copy, marked only after its line was synced), in this run or in an earlier
// one cut short before this export, is marked without a second line.
void CardExport::ExportPayment() {
  step_ = 5;
  marks_->BeginRow(*payments_, "Credit2");
  if (!SentWithItsSale()) {
    Script().Write(CardItemInsert(*payments_, SignNameForm::Text));
    ThisRun().Touch(payments_->Field("DAY"));
  }
  step_ = 6;
  marks_->Mark(*payments_, "Credit2", {{"c_upload", kUploaded}});
  marks_->EndRow();
  step_ = 7;
  DoEvents();
}

// A resend replaces the period's card rows with the config.mdb copies.
bool CardExport::SentWithItsSale() {
  if (ctx_.ResendPeriod) return false;
  if (!data_) JetOpenDB(data_, ctx_.DataDbPath);
  std::unique_ptr<Recordset> copies =
      OpenRows(data_.get(), std::string(kCardQueryColumns) +
                                "       [no] as sNo, is_cancel, kind, kind2, is_credit, c_upload, "
                                "void, SignName  FROM Credit2  Where s_id=" +
                                std::to_string(ToLng(payments_->Field("s_id"))) +
                                "   And c_upload = -1");
  bool sent = false;
  VisitRows(*copies, [&] { sent = sent || SamePayment(*copies, *payments_); });
  copies->Close();
  return sent;
}

void CardExport::CleanUp() {
  marks_.reset();
  CloseQuietly(payments_);
  CloseQuietly(data_);
  CloseQuietly(db_);
}

}  // namespace

bool MakeSQL_Credit2() {
  return CardExport().Run();
}

}  // namespace ferrix
