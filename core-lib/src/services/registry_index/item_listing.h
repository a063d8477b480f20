// The filtered listing of vault items (photos, videos, voice memos) that the
// timeline and the day rollup read: one page of registry_items rows, newest
// capture first, each turned into a RegistryItem.
#pragma once

#include <cstdint>
#include <limits>
#include <optional>
#include <string>
#include <vector>

#include "core-lib/src/services/registry_index/item_writes.h"
#include "core-lib/src/services/registry_index/registry_index.h"

namespace tessaly::services::registry_index {

struct ItemQuery {
  // Page `page` of `page_size` rows: rows from page × page_size on. Both are
  // 64-bit and the product saturates, so a far page is empty, never the
  // first one again.
  std::uint64_t page = 0;
  std::uint64_t page_size = std::numeric_limits<std::uint32_t>::max();
  // Only this item_type as stored ("photo", "video", "voice_memo").
  std::optional<std::string> item_type;
  // Inclusive local calendar days "YYYY-MM-DD"; a text that is not such a
  // day is ignored.
  std::optional<std::string> date_from;
  std::optional<std::string> date_to;
  // Only this status as stored ("pending", "processing", "done", "failed").
  std::optional<std::string> status;
};

// The matching items, newest capture first, undated rows last. Time entries
// and breadcrumbs are never listed here (see time_entry_queries.h). Holds the
// connection lock throughout. A row that cannot become an item is logged
// ("Failed to parse row: ...") and left out; a failing statement throws its
// SQLite::Exception and nothing is returned.
std::vector<RegistryItem> get_items(RegistryIndex& index, const ItemQuery& query);

}  // namespace tessaly::services::registry_index
