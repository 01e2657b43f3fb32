/*
 * Opens, walks and closes the recordsets that the exporters read. VisitSource adds the source
 * count and the meter to the plain walk of VisitRows, which also serves nested recordsets.
 * SalesList and SalesListParameters go together: the text has as many places as the list has
 * values.
 */
#include "export/source_rows.h"

#include <algorithm>

#include "db/convert.h"
#include "export/progress_meter.h"
#include "sysutil/error.h"
#include "sysutil/events.h"

namespace ferrix {
namespace {

// Moves the meter in whole percents of the source, so a long source costs at
// most a hundred repaints. A quiet run sets no span and so moves nothing.
class SourceProgress {
 public:
  SourceProgress(ProgressMeter& meter, MeterSpan& exporterSpan, int64_t rows)
      : meter_(meter), exporterSpan_(exporterSpan), rows_(rows), span_(exporterSpan) {}

  void Visited(int64_t visited) {
    if (span_.to == span_.from) return;
    // Of 2000 rows, the first 19 give 0 and move nothing; row 20 gives 1. rows_ is above zero, as
    // VisitSource returns early for an empty source.
    const int64_t percent = visited * 100 / rows_;
    if (percent == shown_) return;
    shown_ = percent;
    const double value = span_.from + (span_.to - span_.from) * static_cast<double>(percent) / 100;
    meter_.SetValue(value);
    // The run's span shrinks so that a further source of the same exporter starts where this one
    // stopped. span_ is a copy and keeps the starting value for the scale.
    exporterSpan_.from = value;
    DoEvents();
  }

 private:
  ProgressMeter& meter_;
  MeterSpan& exporterSpan_;
  int64_t rows_;
  MeterSpan span_;
  int64_t shown_ = 0;
};

}  // namespace

std::unique_ptr<Recordset> OpenRows(Database* database, const std::string& source, int type,
                                    const std::vector<Value>& parameters) {
  try {
    return JetOpenRSTOrRaise(database, source, type, parameters);
  } catch (const Error& e) {
    // The fault of a row, which its exporter may hold back; the others leave
    // no recordset.
    if (e.code() == kValueTooLong) throw;
  } catch (const std::exception&) {
  }
  throw Error(kObjectNotSet, "Object variable or With block variable not set");
}

void CloseQuietly(std::unique_ptr<Recordset>& recordset) {
  try {
    if (recordset) recordset->Close();
  } catch (...) {
  }
  // Outside the try, so the handle is released even when Close raises.
  recordset.reset();
}

void CloseQuietly(std::unique_ptr<Database>& database) {
  try {
    if (database) database->Close();
  } catch (...) {
  }
  database.reset();
}

void VisitRows(Recordset& rows, const std::function<void()>& visitRow) {
  // Taken once and used as the bound, so visitRow must leave the recordset on its row. If it
  // raises, the walk ends there.
  const int64_t count = rows.RecordCount();
  if (count <= 0) return;
  rows.MoveFirst();
  for (int64_t i = 0; i < count; ++i) {
    visitRow();
    rows.MoveNext();
  }
}

void VisitSource(ScriptRun& scriptRun, Recordset& rows, const std::function<void()>& visitRow) {
  const int64_t count = rows.RecordCount();
  if (count <= 0) return;
  ++scriptRun.tally.sourceCount;
  SourceProgress progress(scriptRun.meter, scriptRun.exporterSpan, count);
  int64_t visited = 0;
  VisitRows(rows, [&] {
    visitRow();
    progress.Visited(++visited);
  });
}

std::string SalesList() {
  std::string list = "IN (?";
  for (size_t i = 1; i < kSalesPerLookUp; ++i) list += ", ?";
  return list + ")";
}

std::vector<Value> SalesListParameters(std::span<const int32_t> sales) {
  std::vector<Value> ids;
  for (size_t i = 0; i < kSalesPerLookUp; ++i) {
    // Sales 7, 8 and 9 fill three places and 9 fills the other 253; a repeated id in IN adds no
    // rows. The list must hold at least one sale.
    ids.emplace_back(sales[std::min(i, sales.size() - 1)]);
  }
  return ids;
}

std::vector<int32_t> SaleIds(Database& database, const std::string& query) {
  std::unique_ptr<Recordset> rows = OpenRows(&database, query, dbOpenForwardOnly);
  std::vector<int32_t> ids;
  // Walked by Eof, since a forward-only recordset is not made for the MoveFirst of VisitRows.
  for (; !rows->Eof(); rows->MoveNext()) ids.push_back(ToLng(rows->Field("s_ID")));
  rows->Close();
  return ids;
}

}  // namespace ferrix
