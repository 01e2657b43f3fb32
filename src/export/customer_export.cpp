// Customer sales of config.mdb into CustomerSellingTB.
#include "db/convert.h"
#include "export/export.h"
#include "export/insert_statement.h"
#include "export/mark_batch.h"
#include "export/period.h"
#include "export/row_export.h"
#include "export/script_run.h"

namespace ferrix {
namespace {

// The statement numbers that its error reports give (Erl).
constexpr int kBuildQuery = 1, kOpenConfig = 3, kOpenSales = 4, kVisitSales = 5, kWriteSale = 6,
              kMarkSale = 7, kSetMarks = 8, kLogLine = 9;

class CustomerSellingExport final : public RowExport {
 public:
  CustomerSellingExport(const ExportSettings& run, ScriptRun& scriptRun)
      : RowExport(
            run, scriptRun, "MakeSQL_CustomerSelling", run.ConfigDbPath,
            {kBuildQuery, kOpenConfig, kOpenSales, kBuildQuery, kVisitSales, kSetMarks, kLogLine},
            "MakeSQL ... (4) customer_selling_sum") {}

 private:
  std::string SourceQuery() const override;
  void WritePeriodRemovals() override;
  void ExportRow() override;
  std::string SaleInsert() const;
};

void CustomerSellingExport::WritePeriodRemovals() {
  scriptRun_.script.Write(PeriodRemoval(run_, "CustomerSellingTB", "CS"));
}

std::string CustomerSellingExport::SourceQuery() const {
  // A normal run takes rows whose c_upload is 0 or null, so sales marked by ExportRow drop out of
  // the next one; a resend selects through PeriodRows instead.
  const std::string rows =
      run_.ResendPeriod ? PeriodRows(run_) : " Where ( c_upload = 0 or c_upload is null ) ";
  return "SELECT ss_id, c_id, rdate, price, mileage, c_upload  FROM customer_selling_sum " + rows +
         " Order By ss_id";
}

void CustomerSellingExport::ExportRow() {
  step_ = kWriteSale;
  marks_->BeginRow(*rows_, "customer_selling_sum");
  scriptRun_.script.Write(SaleInsert());
  scriptRun_.tally.Touch(rows_->Field("rdate"));
  step_ = kMarkSale;
  marks_->Mark(*rows_, "customer_selling_sum", {{"c_upload", kUploaded}});
  marks_->EndRow();
}

std::string CustomerSellingExport::SaleInsert() const {
  const Recordset& sale = *rows_;
  InsertStatement insert("CustomerSellingTB", " )", " Values (");
  insert.Text("CS_GROUP", run_.Group);
  insert.Text("CS_SANGHO", run_.Sangho);
  insert.Text("CS_CHAIRMAN", run_.Chairman);
  insert.Number("CS_SS_ID", ToLng(sale.Field("ss_id")));
  insert.Number("CS_C_ID", ToLng(sale.Field("c_id")));
  insert.Text("CS_RDATE", sale.Field("rdate"));
  insert.Number("CS_PRICE", ToLng(sale.Field("price")));
  insert.Number("CS_MILEAGE", ToLng(sale.Field("mileage")));
  return insert.Statement();
}

}  // namespace

bool MakeSQL_CustomerSelling(const ExportSettings& run, ScriptRun& scriptRun) {
  return CustomerSellingExport(run, scriptRun).Run();
}

}  // namespace ferrix
