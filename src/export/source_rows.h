// Reading an exporter's source: opening its rows, visiting them with the
// run's meter moving through the exporter's span, and closing in a clean-up.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <span>
#include <string>
#include <vector>

#include "db/jet.h"
#include "db/value.h"
#include "export/script_run.h"

namespace ferrix {

// Opens a recordset (dynaset unless told), the source's ? bound to the
// parameters. Raises error 91 when there is no
// recordset to work on (the database or the query could not be opened; the
// database layer has logged why), or kValueTooLong when a row of the result
// holds a value longer than the database's value limit.
std::unique_ptr<Recordset> OpenRows(Database* database, const std::string& source,
                                    int type = dbOpenDynaset,
                                    const std::vector<Value>& parameters = {});

// Closing in a clean-up: errors are ignored, the handle is released.
void CloseQuietly(std::unique_ptr<Recordset>& recordset);
void CloseQuietly(std::unique_ptr<Database>& database);

// Visits the rows of an exporter's source, MoveNext after each: a source with
// rows adds 1 to the run's source count, and the meter moves through the
// run's exporter span. Counts are 64-bit: no backlog is too long to export.
void VisitSource(ScriptRun& scriptRun, Recordset& rows, const std::function<void()>& visitRow);
// The same for a recordset nested in a source row: not counted, no meter.
void VisitRows(Recordset& rows, const std::function<void()>& visitRow);

// Sales that one look-up of many sales names, where a look-up per sale would
// cost a query each, and a scan each where the sale number has no index.
inline constexpr size_t kSalesPerLookUp = 256;
// "IN (?, ?, ...)" with a place for each of kSalesPerLookUp sales: one text
// for every look-up, prepared once.
std::string SalesList();
// The parameters of SalesList for up to kSalesPerLookUp sales: a shorter list
// names its last sale again.
std::vector<Value> SalesListParameters(std::span<const int32_t> sales);

// The ids of the sales in the order of a query's rows (its s_ID column),
// read as visited: four bytes a sale.
std::vector<int32_t> SaleIds(Database& database, const std::string& query);

}  // namespace ferrix
