// Time logs and breadcrumb sources in the index. Each source is parsed into
// a `data.json` inside the notes' "parsed-time-logs" folder (metadata.itemType
// "breadcrumb" marks a breadcrumb source; anything else is a time log), and
// each element of its `entries` array becomes one registry_items row with
// status "done" and the file_path "<data.json path>#entry-<n>", n counting
// every element from 0. The folder holding the data.json names the time log.
//
// Two writers put exactly the same rows: the full rebuild's pass over the
// whole folder (rebuild_time_entries) and the replacement of one file's rows
// after it was written (index_time_entries).
//
// Bad files: a data.json that cannot be read, is larger than
// kMaxTimeLogBytes or is not JSON gives no rows in the rebuild (with a
// warning; the rebuild goes on) and an error from index_time_entries (the
// file's rows stay as they were). Members of the wrong type count as
// missing.
#pragma once

#include <SQLiteCpp/Database.h>

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "core-lib/src/services/registry_index/progress.h"
#include "core-lib/src/services/registry_index/registry_index.h"

namespace tessaly::services::registry_index {

// A time log is a few megabytes after years of entries; a file far beyond
// that is not one, and reading it on every parse thread at once would take
// the engine's memory.
inline constexpr std::uintmax_t kMaxTimeLogBytes = 64u << 20;

// One entry of a parsed time log or breadcrumb source.
struct TimeEntryRow {
  std::optional<std::int64_t> captured_at;  // `ts` when an integer fitting 64 bits
  std::string file_path;                    // "<data.json>#entry-<n>"
  std::string client;                       // time log: client; breadcrumb: source
  std::string project;                      // time log: project; breadcrumb: source_detail
  std::string category;                     // time log: category; breadcrumb: ""
  std::string text;
  std::string time_log_name;
  std::string item_type;  // "time_entry" or "breadcrumb"
  double hours = 0.0;
  bool operator==(const TimeEntryRow&) const = default;
};

// The name of the folder that holds `data_json`; "unknown" when there is
// none or it is not UTF-8.
std::string time_log_name(const std::filesystem::path& data_json);

// What one data.json holds: the kind of its entries ("time_entry" or
// "breadcrumb") and their rows, in entry order.
struct TimeLogFile {
  std::string item_type = "time_entry";
  std::vector<TimeEntryRow> rows;
};

// Reads one data.json. Throws tessaly::Error naming the file when it cannot
// be read, is too large or is not a JSON object.
TimeLogFile parse_time_log_file(const std::filesystem::path& data_json);

// parse_time_log_file for the rebuild: a file that fails gives no rows and
// a warning. Never throws; safe on any thread.
std::vector<TimeEntryRow> read_time_entry_rows(const std::filesystem::path& data_json);

// The rebuild's pass: every regular file named exactly "data.json" under
// `folder` (depth first, links not followed, unreadable folders passed
// over) parsed on the shared data-parallel pool, then inserted into
// registry_items_new in one transaction with `owner_identity_id` as
// identity_id. Reports 70 to 93 percent as rows go in. A row that fails to
// insert is logged and skipped. Returns the rows inserted. Throws the SQLite
// error of BEGIN, of preparing the insert or of COMMIT, after rolling back.
// The caller holds the connection's lock; registry_items_new exists.
std::uint64_t rebuild_time_entries(SQLite::Database& db, const std::filesystem::path& folder,
                                   const ProgressSink& progress,
                                   const std::optional<std::string>& owner_identity_id);

// Replaces the rows of one data.json (just written by the time-log watcher,
// the breadcrumb processor or an importer) with its current entries, in
// registry_items and, while a rebuild table is left behind, in
// registry_items_new too; identity_id is the index's owner. Only rows of
// exactly this path are replaced: the match is case-sensitive and treats
// "%" and "_" as plain characters. One transaction: a failure leaves the
// old rows. A row that fails to insert is logged and skipped. Holds the
// connection's lock from the read to the WAL checkpoint. Returns the rows
// inserted into registry_items. Throws tessaly::Error for a file
// parse_time_log_file refuses, or the SQLite error.
std::uint64_t index_time_entries(RegistryIndex& index, const std::filesystem::path& data_json);

}  // namespace tessaly::services::registry_index
