#include "core-lib/src/services/registry_index/work_queue.h"

#include <SQLiteCpp/Statement.h>
#include <fmt/format.h>

#include <chrono>
#include <cmath>
#include <limits>

#include "core-lib/src/services/registry_index/elapsed.h"
#include "core-lib/src/services/registry_index/row_reading.h"
#include "core/src/log.h"

namespace tessaly::services::registry_index {

namespace {

auto logger() {
  return log::get("tessaly::services::registry_index");
}

// The order of the transcription queue; the list and its positions share it.
constexpr const char* kAudioOrder =
    "ORDER BY\n"
    "CASE WHEN item_type = 'voice_memo' AND voice_source = 'AppRecorded' THEN 0\n"
    "WHEN file_path LIKE '%/media/%' THEN 1\n"
    "WHEN item_type = 'voice_memo' THEN 2\n"
    "ELSE 3 END,\n"
    "COALESCE(captured_at, 0) DESC,\n"
    "indexed_at DESC";
constexpr const char* kAudioPending =
    "FROM registry_items\n"
    "WHERE audio_status = 'pending'\n"
    "AND item_type IN ('voice_memo', 'video')";

// The order and filter of the captioning queue.
constexpr const char* kVisualOrder =
    "ORDER BY\n"
    "CASE WHEN file_path LIKE '%/media/%' THEN 0 ELSE 1 END,\n"
    "captured_at DESC";
constexpr const char* kVisualPending =
    "FROM registry_items\n"
    "WHERE visual_status = 'pending'\n"
    "AND item_type IN ('photo', 'video')\n"
    "AND (caption_retry_after IS NULL OR caption_retry_after < unixepoch())";

PendingItem pending_item(const SQLite::Statement& row) {
  return {text_at(row, 0), text_at(row, 1), optional_int_at(row, 2)};
}

std::vector<PendingItem> pending_items(SQLite::Database& db, const std::string& sql,
                                       std::string_view query) {
  SQLite::Statement q(db, sql);
  return collect_readable_rows(q, skipped_row_of(query), pending_item);
}

std::map<std::string, std::int64_t> positions(SQLite::Database& db, const std::string& sql,
                                              std::string_view query) {
  SQLite::Statement q(db, sql);
  std::map<std::string, std::int64_t> out;
  for_each_readable_row(q, skipped_row_of(query), [&](const SQLite::Statement& row) {
    std::string path = text_at(row, 0);
    const std::int64_t pos = int_at(row, 1);
    out.emplace(std::move(path), pos);
  });
  return out;
}

}  // namespace

std::vector<PendingItem> list_voice_memos(RegistryIndex& index, bool only_app_recorded) {
  auto locked = index.lock();
  const auto start = std::chrono::steady_clock::now();
  const std::string sql =
      std::string("SELECT file_path, item_type, captured_at\n") + kAudioPending +
      (only_app_recorded ? " AND voice_source = 'AppRecorded'" : "") + "\n" + kAudioOrder;
  auto out = pending_items(locked.db(), sql, "list_voice_memos");
  logger()->debug("Registry index: found {} pending audio items in {}", out.size(),
                  format_elapsed(std::chrono::steady_clock::now() - start));
  return out;
}

std::vector<PendingItem> pending_visual_items(RegistryIndex& index) {
  auto locked = index.lock();
  const auto start = std::chrono::steady_clock::now();
  const std::string sql = std::string("SELECT file_path, item_type, captured_at\n") +
                          kVisualPending + "\n" + kVisualOrder;
  auto out = pending_items(locked.db(), sql, "pending_visual_items");
  logger()->debug("Registry index: found {} pending visual items in {}", out.size(),
                  format_elapsed(std::chrono::steady_clock::now() - start));
  return out;
}

QueuePositions pending_queue_positions(RegistryIndex& index) {
  auto locked = index.lock();
  const auto numbered = [](const char* order, const char* from) {
    return std::string("SELECT file_path, ROW_NUMBER() OVER (\n") + order + "\n) AS pos\n" + from;
  };
  QueuePositions out;
  out.audio = positions(locked.db(), numbered(kAudioOrder, kAudioPending), "queue positions");
  out.visual = positions(locked.db(), numbered(kVisualOrder, kVisualPending), "queue positions");
  return out;
}

std::vector<std::string> triage_pending_items(RegistryIndex& index) {
  auto locked = index.lock();
  const auto start = std::chrono::steady_clock::now();
  SQLite::Statement q(locked.db(),
                      "SELECT file_path\n"
                      "FROM registry_items\n"
                      "WHERE triage_status IS NULL\n"
                      "AND (audio_status = 'done' OR visual_status = 'done')\n"
                      "AND item_type IN ('photo', 'video', 'voice_memo')\n"
                      "ORDER BY captured_at DESC");
  auto out = collect_readable_rows(q, skipped_row_of("triage_pending_items"),
                                   [](const SQLite::Statement& row) { return text_at(row, 0); });
  logger()->info("Registry index: found {} items pending triage in {}", out.size(),
                 format_elapsed(std::chrono::steady_clock::now() - start));
  return out;
}

namespace {

// SQLite's ROUND(x) to a whole number, step by step, so that the key made
// here for a position equals the key the statement computes for its row
// (std::llround differs from it just below halves, e.g. 0.49999999999999994).
std::int64_t sqlite_round(double x) {
  if (std::isnan(x)) return 0;
  // CAST AS INTEGER saturates; so does this.
  if (x >= 9223372036854775807.0) return std::numeric_limits<std::int64_t>::max();
  if (x <= -9223372036854775808.0) return std::numeric_limits<std::int64_t>::min();
  if (x < -4503599627370496.0 || x > 4503599627370496.0) return static_cast<std::int64_t>(x);
  return static_cast<std::int64_t>(x + (x < 0 ? -0.5 : 0.5));
}

}  // namespace

CoordinateKey coordinate_key(double latitude, double longitude) {
  return {sqlite_round(latitude * 1000), sqlite_round(longitude * 1000)};
}

std::string coordinate_key_text(const CoordinateKey& key) {
  return fmt::format("{},{}", key.latitude_e3, key.longitude_e3);
}

std::vector<GeocodingCandidate> geocoding_candidates(RegistryIndex& index, std::int64_t limit,
                                                     const std::vector<CoordinateKey>& exclude) {
  std::size_t n = exclude.size();
  if (n > kMaxExcludedCoordinates) {
    logger()->warn(
        "Geocoding: {} unnameable coordinates exceeds the {} the query can carry — not excluding "
        "them this cycle; they will re-appear in the batch",
        n, kMaxExcludedCoordinates);
    n = 0;
  }
  std::string exclusion;
  if (n > 0) {
    exclusion =
        " AND (CAST(ROUND(latitude * 1000) AS INTEGER) || ',' || CAST(ROUND(longitude * 1000) AS "
        "INTEGER)) NOT IN (";
    for (std::size_t i = 0; i < n; ++i) exclusion += i == 0 ? "?" : ",?";
    exclusion += ")";
  }
  const std::string sql =
      "SELECT file_path, latitude, longitude\n"
      "FROM registry_items\n"
      "WHERE latitude IS NOT NULL\n"
      "AND longitude IS NOT NULL\n"
      "AND NOT (latitude = 0.0 AND longitude = 0.0)\n"
      "AND latitude BETWEEN -90.0 AND 90.0\n"
      "AND longitude BETWEEN -180.0 AND 180.0\n"
      "AND locality IS NULL\n"
      "AND country IS NULL\n"
      "AND item_type IN ('photo', 'video')" +
      exclusion +
      "\n"
      "ORDER BY captured_at DESC\n"
      "LIMIT ?";

  auto locked = index.lock();
  SQLite::Statement q(locked.db(), sql);
  int param = 1;
  for (std::size_t i = 0; i < n; ++i) q.bind(param++, coordinate_key_text(exclude[i]));
  q.bind(param, static_cast<std::int64_t>(limit));
  return collect_readable_rows(
      q, skipped_row_of("geocoding_candidates"), [](const SQLite::Statement& row) {
        return GeocodingCandidate{text_at(row, 0), number_at(row, 1), number_at(row, 2)};
      });
}

std::vector<EnrichmentCandidate> enrichment_pending_photos(RegistryIndex& index,
                                                           std::int64_t limit) {
  auto locked = index.lock();
  SQLite::Statement q(
      locked.db(),
      "SELECT file_path, photo_uuid, people, latitude\n"
      "FROM registry_items\n"
      "WHERE (people IS NULL OR (latitude IS NULL AND COALESCE(no_location, 0) = 0))\n"
      "AND photo_uuid IS NOT NULL\n"
      "AND item_type IN ('photo', 'video')\n"
      "ORDER BY captured_at DESC\n"
      "LIMIT ?");
  q.bind(1, static_cast<std::int64_t>(limit));
  return collect_readable_rows(
      q, skipped_row_of("enrichment_pending_photos"), [](const SQLite::Statement& row) {
        return EnrichmentCandidate{text_at(row, 0), optional_text_at(row, 1),
                                   optional_text_at(row, 2), optional_number_at(row, 3)};
      });
}

std::vector<OcrCandidate> ocr_pending_photos(RegistryIndex& index, std::int64_t limit) {
  auto locked = index.lock();
  SQLite::Statement q(locked.db(),
                      "SELECT file_path, photo_uuid\n"
                      "FROM registry_items\n"
                      "WHERE ocr_text IS NULL\n"
                      "AND photo_uuid IS NOT NULL\n"
                      "AND item_type = 'photo'\n"
                      "ORDER BY captured_at DESC\n"
                      "LIMIT ?");
  q.bind(1, static_cast<std::int64_t>(limit));
  return collect_readable_rows(q, skipped_row_of("ocr_pending_photos"),
                               [](const SQLite::Statement& row) {
                                 return OcrCandidate{text_at(row, 0), text_at(row, 1)};
                               });
}

}  // namespace tessaly::services::registry_index
