// Customer sales of config.mdb into CustomerSellingTB.
#include <optional>

#include "app/run_context.h"
#include "db/convert.h"
#include "export/export.h"
#include "export/mark_batch.h"
#include "export/script_procedure.h"
#include "export/script_run.h"
#include "export/upload_script.h"
#include "log/log.h"

namespace ferrix {
namespace {

class CustomerSellingExport {
 public:
  bool Run();

 private:
  void Export();
  std::string SourceQuery() const;
  void ExportSale();
  std::string SaleInsert() const;
  void CleanUp();

  const RunContext& ctx_ = Ctx();
  int step_ = 0;
  std::unique_ptr<Database> db_;
  std::unique_ptr<Recordset> sales_;
  std::optional<MarkBatch> marks_;
};

bool CustomerSellingExport::Run() {
  const bool done = RunTrapped("MakeSQL_CustomerSelling", step_, [this] { Export(); });
  CleanUp();
  return done;
}

void CustomerSellingExport::Export() {
  step_ = 1;
  const std::string query = SourceQuery();
  step_ = 3;
  JetOpenDB(db_, ctx_.ConfigDbPath);
  step_ = 4;
  sales_ = OpenRows(db_.get(), query);
  marks_.emplace(*db_, ctx_.ResendPeriod ? MarkScope::Whole : MarkScope::Rows);
  step_ = 1;
  if (ctx_.ResendPeriod) Script().Write(PeriodRemoval("CustomerSellingTB", "CS"));
  step_ = 5;
  VisitSource(*sales_, [this] { ExportSale(); });
  step_ = 8;
  marks_->Finish();
  step_ = 9;
  MsgFile("MakeSQL ... (4) customer_selling_sum", ctx_.LogPath);
}

std::string CustomerSellingExport::SourceQuery() const {
  const std::string rows =
      ctx_.ResendPeriod ? PeriodRows() : " Where ( c_upload = 0 or c_upload is null ) ";
  return "SELECT ss_id, c_id, rdate, price, mileage, c_upload  FROM customer_selling_sum " + rows +
         " Order By ss_id";
}

void CustomerSellingExport::ExportSale() {
  step_ = 6;
  marks_->BeginRow(*sales_, "customer_selling_sum");
  Script().Write(SaleInsert());
  ThisRun().Touch(sales_->Field("rdate"));
  step_ = 7;
  marks_->Mark(*sales_, "customer_selling_sum", {{"c_upload", kUploaded}});
  marks_->EndRow();
}

std::string CustomerSellingExport::SaleInsert() const {
  const Recordset& sale = *sales_;
  InsertStatement insert("CustomerSellingTB", " )", " Values (");
  insert.Text("CS_GROUP", ctx_.Group);
  insert.Text("CS_SANGHO", ctx_.Sangho);
  insert.Text("CS_CHAIRMAN", ctx_.Chairman);
  insert.Number("CS_SS_ID", ToLng(sale.Field("ss_id")));
  insert.Number("CS_C_ID", ToLng(sale.Field("c_id")));
  insert.Text("CS_RDATE", sale.Field("rdate"));
  insert.Number("CS_PRICE", ToLng(sale.Field("price")));
  insert.Number("CS_MILEAGE", ToLng(sale.Field("mileage")));
  return insert.Statement();
}

void CustomerSellingExport::CleanUp() {
  marks_.reset();
  CloseQuietly(sales_);
  CloseQuietly(db_);
}

}  // namespace

bool MakeSQL_CustomerSelling() {
  return CustomerSellingExport().Run();
}

}  // namespace ferrix
