#include "core-lib/src/services/registry_index/item_listing.h"

#include <SQLiteCpp/Statement.h>

#include "core-lib/src/services/registry_index/conditions.h"
#include "core-lib/src/services/registry_index/row_reading.h"
#include "core/src/log.h"

namespace tessaly::services::registry_index {

namespace {

auto logger() {
  return log::get("tessaly::services::registry_index");
}

// SQLite takes LIMIT and OFFSET as signed 64-bit values, and a negative
// LIMIT would mean no limit at all: keep both within its range.
std::int64_t clamp_to_sqlite(std::uint64_t n) {
  constexpr auto kMax = static_cast<std::uint64_t>(std::numeric_limits<std::int64_t>::max());
  return static_cast<std::int64_t>(n > kMax ? kMax : n);
}

std::uint64_t saturating_product(std::uint64_t a, std::uint64_t b) {
  std::uint64_t out = 0;
  if (__builtin_mul_overflow(a, b, &out)) return std::numeric_limits<std::uint64_t>::max();
  return out;
}

}  // namespace

std::vector<RegistryItem> get_items(RegistryIndex& index, const ItemQuery& query) {
  auto locked = index.lock();

  Conditions where;
  where.add("item_type NOT IN ('time_entry', 'breadcrumb')");
  if (query.item_type) where.add("item_type = ", *query.item_type);
  where.add(capture_range(query.date_from, query.date_to));
  if (query.status) where.add("status = ", *query.status);

  const int limit = where.next_parameter();
  const std::string sql = "SELECT " + std::string(item_columns_sql()) +
                          " FROM registry_items WHERE " + where.sql() +
                          " ORDER BY captured_at DESC LIMIT ?" + std::to_string(limit) +
                          " OFFSET ?" + std::to_string(limit + 1);
  logger()->trace("get_items SQL: {}", sql);

  SQLite::Statement q(locked.db(), sql);
  where.bind(q);
  q.bind(limit, clamp_to_sqlite(query.page_size));
  q.bind(limit + 1, clamp_to_sqlite(saturating_product(query.page, query.page_size)));

  std::vector<RegistryItem> out;
  for_each_readable_row(q, "Failed to parse row: ", [&](const SQLite::Statement& row) {
    out.push_back(registry_item_from_row(row));
  });
  return out;
}

}  // namespace tessaly::services::registry_index
