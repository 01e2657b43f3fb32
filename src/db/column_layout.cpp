#include "db/column_layout.h"

#include <bit>
#include <cstdint>

#include "db/jet_errors.h"

namespace ferrix {

ColumnLayout::ColumnLayout(std::vector<std::string> names, std::vector<bool> dates)
    : names_(std::move(names)),
      dates_(std::move(dates)),
      recent_(names_.empty() ? 0 : std::bit_ceil(4 * names_.size())) {}

size_t ColumnLayout::Index(std::string_view name) const {
  constexpr size_t kProbes = 8;
  if (recent_.empty()) return Lookup(name);
  const auto address = reinterpret_cast<uintptr_t>(name.data());
  const size_t mask = recent_.size() - 1;
  for (size_t probe = 0; probe < kProbes && probe <= mask; ++probe) {
    Recent& recent = recent_[(address + probe) & mask];
    if (!recent.address) {
      recent = {name.data(), std::string(name), Lookup(name)};
      return recent.column;
    }
    if (recent.address == name.data() && recent.name == name) return recent.column;
  }
  return Lookup(name);
}

size_t ColumnLayout::Lookup(std::string_view name) const {
  if (const auto known = positions_.find(name); known != positions_.end()) return known->second;
  for (size_t i = 0; i < names_.size(); ++i) {
    if (EqualsNoCase(names_[i], name)) {
      positions_.emplace(name, i);
      return i;
    }
  }
  engine::Raise(kItemNotFound);
}

}  // namespace ferrix
