#include "core-lib/src/services/registry_index/photo_lookups.h"

#include <SQLiteCpp/Statement.h>

#include <algorithm>
#include <map>

#include "core-lib/src/services/registry_index/row_reading.h"
#include "core/src/error.h"
#include "core/src/text/white_space.h"

namespace tessaly::services::registry_index {

namespace {

// The one row of a COUNT statement.
std::int64_t single_count(SQLite::Database& db, const char* sql) {
  SQLite::Statement q(db, sql);
  if (!q.executeStep()) throw Error("The count statement gave no row");
  return int_at(q, 0);
}

void bind_range(SQLite::Statement& q, std::int64_t start, std::int64_t end) {
  q.bind(1, start);
  q.bind(2, end);
}

}  // namespace

std::optional<std::int64_t> captured_at_for_file(RegistryIndex& index, std::string_view file_path) {
  auto locked = index.lock();
  SQLite::Statement q(locked.db(), "SELECT captured_at FROM registry_items WHERE file_path = ?");
  q.bind(1, std::string(file_path));
  if (!q.executeStep()) return std::nullopt;
  return optional_int_at(q, 0);
}

std::optional<NoteCapture> find_by_photo_uuid(RegistryIndex& index, std::string_view photo_uuid) {
  auto locked = index.lock();
  SQLite::Statement q(locked.db(),
                      "SELECT file_path, captured_at FROM registry_items WHERE photo_uuid = ?1 "
                      "LIMIT 1");
  q.bind(1, std::string(photo_uuid));
  if (!q.executeStep()) return std::nullopt;
  return NoteCapture{text_at(q, 0), optional_int_at(q, 1)};
}

CaptionProgress photos_in_range(RegistryIndex& index, std::int64_t start, std::int64_t end) {
  auto locked = index.lock();
  SQLite::Statement q(locked.db(),
                      "SELECT file_path, captured_at, visual_status FROM registry_items\n"
                      "WHERE item_type IN ('photo', 'video') AND captured_at >= ?1 AND "
                      "captured_at < ?2");
  bind_range(q, start, end);
  CaptionProgress out;
  for_each_readable_row(q, skipped_row_of("photos_in_range"), [&](const SQLite::Statement& row) {
    NoteCapture note{text_at(row, 0), optional_int_at(row, 1)};
    const auto status = optional_text_at(row, 2);
    ++out.total;  // unsigned: wraps rather than overflows
    if (status == "pending" || status == "processing") out.unfinished.push_back(std::move(note));
  });
  return out;
}

std::int64_t count_visible_photos(RegistryIndex& index) {
  auto locked = index.lock();
  return single_count(locked.db(),
                      "SELECT COUNT(*)\n"
                      "FROM registry_items\n"
                      "WHERE photo_uuid IS NOT NULL\n"
                      "AND item_type = 'photo'\n"
                      "AND (is_hidden IS NULL OR is_hidden = 0)");
}

std::vector<std::string> photo_uuids_of_kind(RegistryIndex& index, std::int64_t limit) {
  auto locked = index.lock();
  SQLite::Statement q(locked.db(),
                      "SELECT photo_uuid\n"
                      "FROM registry_items\n"
                      "WHERE photo_uuid IS NOT NULL\n"
                      "AND item_type = 'photo'\n"
                      "AND (is_hidden IS NULL OR is_hidden = 0)\n"
                      "ORDER BY captured_at DESC\n"
                      "LIMIT ?1");
  q.bind(1, limit);
  std::vector<std::string> out;
  while (q.executeStep()) out.push_back(text_at(q, 0));
  return out;
}

std::optional<std::string> newest_photo_uuid(RegistryIndex& index) {
  auto uuids = photo_uuids_of_kind(index, 1);
  if (uuids.empty()) return std::nullopt;
  return std::move(uuids.front());
}

std::int64_t count_time_entry_rows(RegistryIndex& index) {
  auto locked = index.lock();
  return single_count(locked.db(),
                      "SELECT COUNT(*) FROM registry_items WHERE item_type = 'time_entry'");
}

namespace {

// Largest count first; the map's name order breaks ties.
std::vector<NameCount> by_count(const std::map<std::string, std::uint64_t>& counts) {
  std::vector<NameCount> out;
  out.reserve(counts.size());
  for (const auto& [name, count] : counts) out.push_back({name, count});
  std::stable_sort(out.begin(), out.end(),
                   [](const NameCount& a, const NameCount& b) { return a.count > b.count; });
  return out;
}

}  // namespace

std::vector<NameCount> people_counts_between(RegistryIndex& index, std::int64_t start,
                                             std::int64_t end) {
  auto locked = index.lock();
  SQLite::Statement q(locked.db(),
                      "SELECT people\n"
                      "FROM registry_items\n"
                      "WHERE captured_at >= ? AND captured_at < ?\n"
                      "AND people IS NOT NULL AND people != ''\n"
                      "AND item_type IN ('photo', 'video')");
  bind_range(q, start, end);
  std::map<std::string, std::uint64_t> counts;
  for_each_readable_row(q, skipped_row_of("people_counts_between"),
                        [&](const SQLite::Statement& row) {
                          const std::string people = text_at(row, 0);
                          std::string_view rest = people;
                          for (;;) {
                            const auto comma = rest.find(',');
                            const auto name = text::trim_white_space(rest.substr(0, comma));
                            if (!name.empty()) ++counts[std::string(name)];
                            if (comma == std::string_view::npos) break;
                            rest.remove_prefix(comma + 1);
                          }
                        });
  return by_count(counts);
}

std::vector<NameCount> location_counts_between(RegistryIndex& index, std::int64_t start,
                                               std::int64_t end) {
  auto locked = index.lock();
  SQLite::Statement q(locked.db(),
                      "SELECT COALESCE(location_name, locality) as loc, COUNT(*) as cnt\n"
                      "FROM registry_items\n"
                      "WHERE captured_at >= ? AND captured_at < ?\n"
                      "AND (location_name IS NOT NULL OR locality IS NOT NULL)\n"
                      "AND item_type IN ('photo', 'video')\n"
                      "GROUP BY loc\n"
                      "ORDER BY cnt DESC, loc");
  bind_range(q, start, end);
  return collect_readable_rows(q, skipped_row_of("location_counts_between"),
                               [](const SQLite::Statement& row) {
                                 return NameCount{text_at(row, 0), count_at(row, 1)};
                               });
}

}  // namespace tessaly::services::registry_index
