// The time-log entries and breadcrumbs of a date range, as the timeline and
// the day rollup show them. Both are registry_items rows (item_type
// "time_entry" or "breadcrumb", file_path "<data.json>#entry-N") written by
// the time-log indexing; the item listing leaves them out.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "core-lib/src/services/registry_index/item_writes.h"
#include "core-lib/src/services/registry_index/registry_index.h"

namespace tessaly::services::registry_index {

// The entries captured from the local midnight starting `date_from` up to the
// one after `date_to` (both "YYYY-MM-DD", inclusive; a missing or unreadable
// day leaves that end open), newest first, undated ones last. Each is a
// RegistryItem with status "done": id "time-entry-<log name>-entry-N" (log
// name "unknown" when absent), title the log name (else "Time Entry"),
// description "client / project / category / 7.50h" of the parts present,
// transcription the entry's text, life_domains ["Career"].
//
// Holds the connection lock throughout. A row that cannot be read is logged
// ("Failed to parse time entry row: ...") and left out; a failing statement
// throws its SQLite::Exception and nothing is returned, so callers fall back
// to reading the time logs instead of showing part of them.
std::vector<RegistryItem> load_time_entry_rows(RegistryIndex& index,
                                               const std::optional<std::string>& date_from,
                                               const std::optional<std::string>& date_to);

// The same for breadcrumbs: id "breadcrumb-<log name>-entry-N", title the
// client (else "Breadcrumb"), description "project / 2.5h" (hours only when
// above 0), no life domains; unreadable rows are logged as "Failed to parse
// breadcrumb row: ...".
std::vector<RegistryItem> load_breadcrumb_rows(RegistryIndex& index,
                                               const std::optional<std::string>& date_from,
                                               const std::optional<std::string>& date_to);

}  // namespace tessaly::services::registry_index
