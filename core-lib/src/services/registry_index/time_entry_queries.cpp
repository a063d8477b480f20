#include "core-lib/src/services/registry_index/time_entry_queries.h"

#include <SQLiteCpp/Statement.h>
#include <fmt/format.h>

#include "core-lib/src/services/registry_index/capture_times.h"
#include "core-lib/src/services/registry_index/conditions.h"
#include "core-lib/src/services/registry_index/row_reading.h"

namespace tessaly::services::registry_index {

namespace {

// What tells the two kinds apart: their rows, columns, log line and item.
struct EntryKind {
  const char* item_type;
  const char* columns;
  const char* failure;
  RegistryItem (*from_row)(const SQLite::Statement& row);
};

std::optional<std::string> non_empty(std::optional<std::string> s) {
  if (s && s->empty()) return std::nullopt;
  return s;
}

std::optional<std::string> joined(const std::vector<std::string>& pieces) {
  if (pieces.empty()) return std::nullopt;
  std::string out;
  for (const auto& piece : pieces) {
    if (!out.empty()) out += " / ";
    out += piece;
  }
  return out;
}

// The fields every time entry and breadcrumb has, from the path (column 0)
// and capture time (column 1).
RegistryItem base_item(const SQLite::Statement& row, const char* type) {
  RegistryItem item;
  item.file_path = text_at(row, 0);
  const auto when = capture_date(optional_number_at(row, 1));
  item.date = when.date;
  item.timestamp = when.timestamp_ms;
  item.type = type;
  item.processed = true;
  item.status = "done";
  item.is_from_current_identity = true;
  item.is_accessible = true;
  return item;
}

std::string entry_id(const char* prefix, const std::optional<std::string>& log_name,
                     const RegistryItem& item) {
  return std::string(prefix) + log_name.value_or("unknown") + "-" +
         std::string(entry_suffix(*item.file_path));
}

// Columns: file_path, captured_at, time_client, time_project, time_category,
// time_hours, time_text, time_log_name.
RegistryItem time_entry_from_row(const SQLite::Statement& row) {
  RegistryItem item = base_item(row, "time_entry");
  const auto client = non_empty(optional_text_at(row, 2));
  const auto project = non_empty(optional_text_at(row, 3));
  const auto category = non_empty(optional_text_at(row, 4));
  const auto hours = optional_number_at(row, 5);
  item.transcription = optional_text_at(row, 6);
  const auto log_name = optional_text_at(row, 7);

  std::vector<std::string> pieces;
  for (const auto* piece : {&client, &project, &category}) {
    if (*piece) pieces.push_back(**piece);
  }
  if (hours) pieces.push_back(fmt::format("{:.2f}h", *hours));
  item.description = joined(pieces);
  item.id = entry_id("time-entry-", log_name, item);
  item.title = log_name.value_or("Time Entry");
  item.life_domains = std::vector<std::string>{"Career"};
  return item;
}

// Columns: file_path, captured_at, time_client, time_project, time_hours,
// time_text, time_log_name.
RegistryItem breadcrumb_from_row(const SQLite::Statement& row) {
  RegistryItem item = base_item(row, "breadcrumb");
  const auto client = optional_text_at(row, 2);
  const auto project = non_empty(optional_text_at(row, 3));
  const auto hours = optional_number_at(row, 4);
  item.transcription = optional_text_at(row, 5);
  const auto log_name = optional_text_at(row, 6);

  std::vector<std::string> pieces;
  if (project) pieces.push_back(*project);
  if (hours && *hours > 0) pieces.push_back(fmt::format("{:.1f}h", *hours));
  item.description = joined(pieces);
  item.id = entry_id("breadcrumb-", log_name, item);
  item.title = client.value_or("Breadcrumb");
  return item;
}

const EntryKind kTimeEntries{
    "time_entry",
    "file_path, captured_at AS captured_at_epoch, time_client, time_project, time_category, "
    "time_hours, time_text, time_log_name",
    "Failed to parse time entry row: ", time_entry_from_row};

const EntryKind kBreadcrumbs{
    "breadcrumb",
    "file_path, captured_at AS captured_at_epoch, time_client, time_project, time_hours, "
    "time_text, time_log_name",
    "Failed to parse breadcrumb row: ", breadcrumb_from_row};

std::vector<RegistryItem> load_rows(RegistryIndex& index, const EntryKind& kind,
                                    const std::optional<std::string>& date_from,
                                    const std::optional<std::string>& date_to) {
  auto locked = index.lock();
  Conditions where;
  where.add(std::string("item_type = '") + kind.item_type + "'");
  where.add(capture_range(date_from, date_to));
  SQLite::Statement q(locked.db(), std::string("SELECT ") + kind.columns +
                                       " FROM registry_items WHERE " + where.sql() +
                                       " ORDER BY captured_at DESC");
  where.bind(q);
  std::vector<RegistryItem> out;
  for_each_readable_row(q, kind.failure,
                        [&](const SQLite::Statement& row) { out.push_back(kind.from_row(row)); });
  return out;
}

}  // namespace

std::vector<RegistryItem> load_time_entry_rows(RegistryIndex& index,
                                               const std::optional<std::string>& date_from,
                                               const std::optional<std::string>& date_to) {
  return load_rows(index, kTimeEntries, date_from, date_to);
}

std::vector<RegistryItem> load_breadcrumb_rows(RegistryIndex& index,
                                               const std::optional<std::string>& date_from,
                                               const std::optional<std::string>& date_to) {
  return load_rows(index, kBreadcrumbs, date_from, date_to);
}

}  // namespace tessaly::services::registry_index
