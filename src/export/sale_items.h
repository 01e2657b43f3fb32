// The sold items of the sales that the sales export visits, read for many
// sales at once: a query per sale costs a look-up of Selling_Item each, and a
// scan each where s_id has no index.
//
// A batch is read inside the read span of the sale that asks for it, with the
// change columns of its sales as they stood then; its items' statements are
// built at once. A sale visited later whose change columns differ was changed
// in between: its items are read again alone, as they are for a sale outside
// the list and for the sales of a batch that could not be read.
#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <span>
#include <string>
#include <unordered_map>
#include <vector>

#include "db/jet.h"
#include "db/value.h"
#include "export/upload_script.h"
#include "sysutil/error.h"

namespace ferrix {

class SaleItems {
 public:
  using BuildStatement = std::function<std::string(const Recordset& item)>;

  // sales: the ids of the sales in the order the export visits them.
  SaleItems(Database& database, std::vector<int32_t> sales, BuildStatement build);

  // Writes the statements of the sale's items in the order of the sale's own
  // query; what building or reading them raised is raised after the
  // statements before it, as a query of the sale alone would. changes: the
  // sale's change columns as the export read them.
  void Write(int32_t sale, const std::vector<Value>& changes, UploadScript& script);

  // The change columns of a sale row, in the order Write takes them.
  static std::vector<Value> ChangesOf(const Recordset& sale);

 private:
  struct Sale {
    std::vector<Value> changes;  // empty: not found in Selling
    std::vector<std::string> statements;
    std::optional<Error> error;  // ended its statements
  };

  bool LoadBatchAt(int32_t sale);
  void ReadBatch(std::span<const int32_t> sales);
  void WriteAlone(int32_t sale, UploadScript& script) const;

  Database& database_;
  std::vector<int32_t> sales_;
  size_t next_ = 0;  // the place in sales_ where the next batch begins
  BuildStatement build_;
  std::unordered_map<int32_t, Sale> batch_;
};

}  // namespace ferrix
