// The full rebuild: the whole item table made anew from the vault's notes in
// a second table, registry_items_new, while readers keep the old one; then,
// in one transaction, the old table dropped, the new one renamed into its
// place, the photo facts applied, every item index recreated, the full-text
// table refilled and the rebuild recorded. Entities and period-close
// documents are read afterwards.
//
// Durability: a run that fails at any statement leaves registry_items, its
// indexes and registry_fts exactly as they were (registry_items_new may
// stay behind; item writes go to both tables until the next run drops it),
// ends any transaction it opened and restores `synchronous` to NORMAL.
// Another connection never finds registry_items missing.
#pragma once

#include <SQLiteCpp/Database.h>

#include <cstdint>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

#include "core-lib/src/services/registry_index/progress.h"
#include "core-lib/src/services/registry_index/registry_index.h"

namespace tessaly::services::registry_index {

// What the rebuild takes from services that live elsewhere, and its seam for
// tests. Every member may be empty.
struct RebuildExtras {
  // The id time entries and breadcrumbs carry (the handle's
  // owner_identity_id); none leaves their identity_id NULL.
  std::optional<std::string> owner_identity_id;
  // Indexes one period-close document (a run.md, or a note of an "items"
  // folder) in place of index_period_close_docs. For tests.
  std::function<void(SQLite::Database&, const std::filesystem::path& document)>
      period_close_document;
  // Called with the name of each statement that can fail the run, just
  // before it runs; what it throws fails the run there. For tests.
  std::function<void(std::string_view step)> before_step;
};

// Rebuilds the index on `conn` from the notes under `registry` (photos,
// media and voice folders) and the time logs under `notes`/parsed-time-logs
// (rebuild_time_entries, after the notes; its failure fails the run).
// Holds the connection's lock for the whole run; parses on the shared
// data-parallel pool. Returns the rows inserted plus the time entries
// indexed. Throws the failing statement's error unchanged.
std::uint64_t rebuild_full(Connection& conn, const std::filesystem::path& registry,
                           const std::filesystem::path& notes, const ProgressSink& progress,
                           const RebuildExtras& extras = {});

}  // namespace tessaly::services::registry_index
