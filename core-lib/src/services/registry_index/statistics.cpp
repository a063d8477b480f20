#include "core-lib/src/services/registry_index/statistics.h"

#include <SQLiteCpp/Statement.h>

#include <map>
#include <system_error>

#include "core-lib/src/paths/identity_folders.h"
#include "core-lib/src/services/registry_index/item_writes.h"
#include "core-lib/src/services/registry_index/note_paths.h"
#include "core-lib/src/services/registry_index/row_reading.h"
#include "core-lib/src/services/registry_index/year_band_rows.h"
#include "core/src/log.h"
#include "core/src/models/config/vault_folders.h"

namespace tessaly::services::registry_index {
namespace fs = std::filesystem;

namespace {

auto logger() {
  return log::get("tessaly::services::registry_index");
}

std::int64_t int_or_zero(const SQLite::Statement& q, int i) {
  const auto c = q.getColumn(i);
  return c.isNull() ? 0 : c.getInt64();
}

// The identity filter of the statistics: its text is fixed, the id is bound.
std::string with_identity(std::string sql, const std::optional<std::string>& identity_id) {
  if (identity_id) sql += " AND identity_id = ?1";
  return sql;
}

void bind_identity(SQLite::Statement& q, const std::optional<std::string>& identity_id) {
  if (identity_id) q.bind(1, *identity_id);
}

void log_diagnostic(SQLite::Database& db, const std::optional<std::string>& identity_id) {
  try {
    SQLite::Statement q(
        db, with_identity("SELECT COUNT(*), COUNT(captured_at), "
                          "COALESCE(SUM(status = 'done'), 0), "
                          "COALESCE(SUM(status = 'done' AND captured_at IS NOT NULL), 0), "
                          "COALESCE(SUM(status = 'pending'), 0) "
                          "FROM registry_items WHERE item_type != 'time_entry'",
                          identity_id));
    bind_identity(q, identity_id);
    if (!q.executeStep()) return;
    const auto done = int_or_zero(q, 2);
    const auto done_dated = int_or_zero(q, 3);
    logger()->info(
        "Year bands diagnostic (account={}): total={}, with_date={}, done={}, done_with_date={}, "
        "pending={}",
        identity_id.value_or("(all)"), int_or_zero(q, 0), int_or_zero(q, 1), done, done_dated,
        int_or_zero(q, 4));
    if (done > 0 && done_dated == 0) {
      logger()->warn("YEAR BANDS BUG: {} items have status='done' but all lack captured_at dates!",
                     done);
    }
  } catch (const std::exception&) {
    // Only a diagnostic: the bands below do not depend on it.
  }
}

std::vector<FailedItem> failed_items(RegistryIndex& index, const char* sql,
                                     std::string_view query) {
  auto locked = index.lock();
  SQLite::Statement q(locked.db(), sql);
  // A NULL path (the text key admits it) is skipped, not listed as "".
  return collect_readable_rows(q, skipped_row_of(query), [](const SQLite::Statement& row) {
    return FailedItem{text_at(row, 0), text_at(row, 1)};
  });
}

}  // namespace

ItemTypeCounts count_by_item_type(RegistryIndex& index) {
  auto locked = index.lock();
  // TOTAL, not SUM: on a table without rows SUM gives NULL, and the counts
  // of an empty vault are zeros, not an error.
  SQLite::Statement q(locked.db(),
                      "SELECT TOTAL(item_type = 'photo'), TOTAL(item_type = 'video'), "
                      "TOTAL(item_type = 'voice_memo'), TOTAL(item_type = 'time_entry') "
                      "FROM registry_items");
  q.executeStep();
  return {static_cast<std::int64_t>(q.getColumn(0).getDouble()),
          static_cast<std::int64_t>(q.getColumn(1).getDouble()),
          static_cast<std::int64_t>(q.getColumn(2).getDouble()),
          static_cast<std::int64_t>(q.getColumn(3).getDouble())};
}

std::vector<YearBand> registry_stats(RegistryIndex& index,
                                     const std::optional<std::string>& identity_id) {
  auto locked = index.lock();
  SQLite::Database& db = locked.db();
  log_diagnostic(db, identity_id);

  // Rows whose time names no four-digit UTC year (a stray breadcrumb
  // timestamp, a text) fall outside every band instead of failing them all.
  constexpr const char* kDated =
      " FROM registry_items WHERE captured_at IS NOT NULL AND item_type != 'time_entry'"
      " AND captured_at BETWEEN -62167219200 AND 253402300799";
  // `status IS 'done'` is 0 or 1 even where status is NULL, so every sum is
  // an INTEGER.
  std::vector<YearBand> bands;
  {
    SQLite::Statement q(
        db, with_identity(std::string("SELECT CAST(strftime('%Y', captured_at, 'unixepoch') AS "
                                      "INTEGER) AS year, COUNT(*) AS total, "
                                      "SUM(status IS 'done') AS processed, "
                                      "SUM(item_type = 'photo') AS photos, "
                                      "SUM(item_type = 'video') AS videos, "
                                      "SUM(item_type = 'voice_memo') AS voice_memos, "
                                      "SUM(item_type = 'time_entry') AS time_entries, "
                                      "MIN(captured_at) AS earliest_epoch, "
                                      "MAX(captured_at) AS latest_epoch") +
                              kDated,
                          identity_id) +
                " GROUP BY year ORDER BY year DESC");
    bind_identity(q, identity_id);
    while (q.executeStep()) bands.push_back(year_band_from_row(q));
  }

  std::map<std::int32_t, std::map<int, WeekBand>> weeks;
  {
    SQLite::Statement q(
        db, with_identity(std::string("SELECT CAST(strftime('%Y', captured_at, 'unixepoch') AS "
                                      "INTEGER) AS year, "
                                      "CAST(strftime('%W', captured_at, 'unixepoch') AS INTEGER) "
                                      "AS week_num, COUNT(*) AS total, "
                                      "SUM(status IS 'done') AS processed, "
                                      "SUM(item_type = 'photo') AS photos, "
                                      "SUM(item_type = 'video') AS videos, "
                                      "SUM(item_type = 'voice_memo') AS voice_memos") +
                              kDated,
                          identity_id) +
                " GROUP BY year, week_num ORDER BY year DESC, week_num ASC");
    bind_identity(q, identity_id);
    while (q.executeStep()) {
      const WeekRow row = week_row_from_row(q);
      WeekBand& w = weeks[row.year][row.week];
      w.total = static_cast<std::uint64_t>(row.total);
      w.processed = static_cast<std::uint64_t>(row.processed);
      w.photos = static_cast<std::uint64_t>(row.photos);
      w.videos = static_cast<std::uint64_t>(row.videos);
      w.voice_memos = static_cast<std::uint64_t>(row.voice_memos);
    }
  }

  for (auto& band : bands) {
    band.weeks.assign(52, WeekBand{});
    const auto year = weeks.find(band.year);
    if (year == weeks.end()) continue;
    for (const auto& [week, counts] : year->second) {
      if (week >= 0 && week < 52) band.weeks[static_cast<std::size_t>(week)] = counts;
    }
  }
  return bands;
}

std::vector<FailedItem> failed_caption_items(RegistryIndex& index) {
  return failed_items(index,
                      "SELECT file_path, item_type FROM registry_items WHERE visual_status = "
                      "'failed' AND item_type IN ('photo', 'video') ORDER BY captured_at DESC",
                      "failed_caption_items");
}

std::vector<FailedItem> failed_transcription_items(RegistryIndex& index) {
  return failed_items(index,
                      "SELECT file_path, item_type FROM registry_items WHERE audio_status = "
                      "'failed' AND item_type IN ('voice_memo', 'video') ORDER BY captured_at DESC",
                      "failed_transcription_items");
}

std::vector<FailedItem> list_failed_items(RegistryIndex& index, std::string_view kind,
                                          const models::config::AppConfig& config) {
  std::vector<FailedItem> rows;
  if (kind == "audio") {
    rows = failed_transcription_items(index);
  } else if (kind == "visual") {
    rows = failed_caption_items(index);
  } else {
    return {};
  }
  const auto identity_folder = paths::current_identity_folder(config);
  if (!identity_folder) return rows;
  const fs::path root = models::config::registry_path(config);
  std::vector<FailedItem> out;
  for (auto& row : rows) {
    if (paths::is_in_identity_folder(row.file_path, root, identity_folder)) {
      out.push_back(std::move(row));
    }
  }
  return out;
}

std::optional<ExistingSource> find_existing_for_source(const fs::path& source,
                                                       std::string_view content_hash,
                                                       const fs::path& media_folder,
                                                       RegistryIndex* index) {
  std::error_code ec;
  const fs::path media = fs::canonical(media_folder, ec);
  if (!ec && is_path_inside(source.lexically_normal(), media)) {
    if (index) {
      try {
        const auto notes = find_by_source_file(*index, source.string());
        if (!notes.empty()) return ExistingSource{notes.front(), true};
      } catch (const std::exception&) {
        // Not found in the index: the recording itself is the answer.
      }
    }
    return ExistingSource{source, false};
  }
  if (!index) return std::nullopt;
  try {
    const auto items = find_by_hash(*index, content_hash);
    if (!items.empty() && items.front().file_path) {
      return ExistingSource{*items.front().file_path, true};
    }
  } catch (const std::exception&) {
    // A failed look-up is "not known".
  }
  return std::nullopt;
}

}  // namespace tessaly::services::registry_index
