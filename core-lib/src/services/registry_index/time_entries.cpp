#include "core-lib/src/services/registry_index/time_entries.h"

#include <SQLiteCpp/Statement.h>
#include <SQLiteCpp/Transaction.h>
#include <fmt/format.h>

#include <chrono>
#include <fstream>
#include <limits>
#include <nlohmann/json.hpp>
#include <system_error>

#include "core-lib/src/runtime/parallel_pool.h"
#include "core-lib/src/services/registry_index/elapsed.h"
#include "core-lib/src/services/registry_index/item_writes.h"
#include "core/src/error.h"
#include "core/src/log.h"
#include "core/src/text/utf8.h"

namespace tessaly::services::registry_index {
namespace {

namespace fs = std::filesystem;
using nlohmann::json;
using Steady = std::chrono::steady_clock;

auto logger() {
  return log::get("tessaly::services::registry_index");
}

constexpr std::uint64_t kInsertLogEvery = 50000;
constexpr std::string_view kEntrySuffix = "#entry-";

std::string elapsed_since(Steady::time_point start) {
  return format_elapsed(Steady::now() - start);
}

std::string read_limited(const fs::path& path) {
  std::error_code ec;
  const auto size = fs::file_size(path, ec);
  if (ec) throw Error("Failed to read time log " + path.string() + ": " + ec.message());
  if (size > kMaxTimeLogBytes) {
    throw Error(fmt::format("Time log {} is {} bytes, more than the {} a time log may have",
                            path.string(), size, kMaxTimeLogBytes));
  }
  std::ifstream in(path, std::ios::binary);
  std::string text(static_cast<std::size_t>(size), '\0');
  if (!in || !in.read(text.data(), static_cast<std::streamsize>(size))) {
    throw Error("Failed to read time log " + path.string());
  }
  return text;
}

// The member's string, or "" when missing or of another type.
std::string string_member(const json& entry, const char* key) {
  if (!entry.is_object()) return {};
  const auto it = entry.find(key);
  return it != entry.end() && it->is_string() ? it->get<std::string>() : std::string();
}

std::optional<std::int64_t> ts_member(const json& entry) {
  if (!entry.is_object()) return std::nullopt;
  const auto it = entry.find("ts");
  if (it == entry.end()) return std::nullopt;
  if (it->is_number_integer() && !it->is_number_unsigned()) return it->get<std::int64_t>();
  if (it->is_number_unsigned()) {
    const auto u = it->get<std::uint64_t>();
    if (u <= static_cast<std::uint64_t>(std::numeric_limits<std::int64_t>::max())) {
      return static_cast<std::int64_t>(u);
    }
  }
  return std::nullopt;  // fractional, too large or not a number
}

double hours_member(const json& entry) {
  if (!entry.is_object()) return 0.0;
  const auto it = entry.find("hours");
  return it != entry.end() && it->is_number() ? it->get<double>() : 0.0;
}

// Rows whose file_path is `prefix` followed by digits only: the entries of
// one file and nothing else. The range on the primary key compares bytes,
// so case counts and "%" or "_" are plain characters; ?2 is `prefix` with
// its final "-" raised to ".", the first text past every such path.
std::string delete_entries_sql(ItemTable table) {
  return fmt::format(
      "DELETE FROM {} WHERE file_path >= ?1 AND file_path < ?2 AND length(file_path) > "
      "length(?1) AND substr(file_path, length(?1) + 1) NOT GLOB '*[^0-9]*'",
      table_name(table));
}

std::string insert_sql(ItemTable table) {
  return fmt::format(
      "INSERT INTO {} (file_path, item_type, captured_at, status, time_client, time_project, "
      "time_category, time_hours, time_text, time_log_name, file_mtime, identity_id) VALUES "
      "(?1, ?2, ?3, ?4, ?5, ?6, ?7, ?8, ?9, ?10, ?11, ?12)",
      table_name(table));
}

// Binds one row; the texts must outlive the statement's next exec.
void bind_row(SQLite::Statement& q, const TimeEntryRow& row,
              const std::optional<std::string>& identity) {
  q.reset();
  q.bindNoCopy(1, row.file_path);
  q.bindNoCopy(2, row.item_type);
  if (row.captured_at) {
    q.bind(3, static_cast<int64_t>(*row.captured_at));
  } else {
    q.bind(3);
  }
  q.bindNoCopy(4, "done");
  q.bindNoCopy(5, row.client);
  q.bindNoCopy(6, row.project);
  q.bindNoCopy(7, row.category);
  q.bind(8, row.hours);
  q.bindNoCopy(9, row.text);
  q.bindNoCopy(10, row.time_log_name);
  // The entry's own time: the update of notes compares file times of notes
  // only, and a time entry has no file of its own.
  q.bind(11, static_cast<int64_t>(row.captured_at.value_or(0)));
  if (identity) {
    q.bindNoCopy(12, *identity);
  } else {
    q.bind(12);
  }
}

// Every regular file named exactly "data.json" under `folder`, depth first,
// each folder's entries in the order the system lists them. Links are not
// followed; what cannot be read is passed over.
std::vector<fs::path> find_data_files(const fs::path& folder) {
  std::vector<fs::path> out;
  std::vector<fs::directory_iterator> open;
  std::error_code ec;
  fs::directory_iterator root(folder, ec);
  if (ec) return out;
  open.push_back(std::move(root));
  while (!open.empty()) {
    if (open.back() == fs::directory_iterator()) {
      open.pop_back();
      continue;
    }
    const fs::directory_entry entry = *open.back();
    open.back().increment(ec);
    if (ec) {
      open.back() = fs::directory_iterator();  // the rest of this folder is unreadable
      ec.clear();
    }
    std::error_code type_ec;
    const auto status = entry.symlink_status(type_ec);
    if (type_ec) continue;
    if (fs::is_directory(status)) {
      fs::directory_iterator sub(entry.path(), ec);
      if (!ec) open.push_back(std::move(sub));
      ec.clear();
    } else if (fs::is_regular_file(status) && entry.path().filename() == "data.json") {
      out.push_back(entry.path());
    }
  }
  return out;
}

}  // namespace

std::string time_log_name(const fs::path& data_json) {
  const std::string name = data_json.parent_path().filename().string();
  if (name.empty() || !text::is_valid_utf8(name)) return "unknown";
  return name;
}

TimeLogFile parse_time_log_file(const fs::path& data_json) {
  const std::string text = read_limited(data_json);
  const json doc = with_context("Failed to parse time log " + data_json.string() + " as JSON",
                                [&] { return json::parse(text); });
  if (!doc.is_object()) {
    throw Error("Time log " + data_json.string() + " does not hold a JSON object");
  }
  TimeLogFile out;
  if (const auto meta = doc.find("metadata"); meta != doc.end() && meta->is_object()) {
    if (string_member(*meta, "itemType") == "breadcrumb") out.item_type = "breadcrumb";
  }
  const bool breadcrumb = out.item_type == "breadcrumb";
  const auto entries = doc.find("entries");
  if (entries == doc.end() || !entries->is_array()) return out;

  const std::string path_text = text::lossy_utf8(data_json.string());
  const std::string log_name = time_log_name(data_json);
  auto& rows = out.rows;
  rows.reserve(entries->size());
  std::size_t n = 0;
  for (const json& entry : *entries) {
    TimeEntryRow row;
    row.captured_at = ts_member(entry);
    row.file_path = path_text;
    row.file_path += kEntrySuffix;
    row.file_path += std::to_string(n++);
    row.client = string_member(entry, breadcrumb ? "source" : "client");
    row.project = string_member(entry, breadcrumb ? "source_detail" : "project");
    if (!breadcrumb) row.category = string_member(entry, "category");
    row.text = string_member(entry, "text");
    row.time_log_name = log_name;
    row.item_type = out.item_type;
    row.hours = hours_member(entry);
    rows.push_back(std::move(row));
  }
  return out;
}

std::vector<TimeEntryRow> read_time_entry_rows(const fs::path& data_json) {
  try {
    return parse_time_log_file(data_json).rows;
  } catch (const std::exception& e) {
    logger()->warn("Skipped time log {}: {}", data_json.string(), describe(e));
    return {};
  }
}

std::uint64_t rebuild_time_entries(SQLite::Database& db, const fs::path& folder,
                                   const ProgressSink& progress,
                                   const std::optional<std::string>& owner_identity_id) {
  const auto start = Steady::now();
  logger()->info("Collecting time log files...");
  const std::vector<fs::path> files = find_data_files(folder);
  logger()->info("Found {} time log files to parse", files.size());

  const auto parse_start = Steady::now();
  logger()->info("Parsing time log files in parallel...");
  auto per_file = runtime::shared_parallel_pool().map(files, read_time_entry_rows);
  std::vector<TimeEntryRow> rows;
  for (auto& file_rows : per_file) {
    rows.insert(rows.end(), std::make_move_iterator(file_rows.begin()),
                std::make_move_iterator(file_rows.end()));
  }
  per_file = {};
  logger()->info("Parsed {} time entries from {} files in {}", rows.size(), files.size(),
                 elapsed_since(parse_start));

  logger()->info("Inserting {} time entries...", rows.size());
  const auto insert_start = Steady::now();
  SQLite::Transaction txn(db);  // rolled back when anything below throws
  SQLite::Statement insert(db, insert_sql(ItemTable::ItemsNew));
  std::uint64_t inserted = 0;
  std::uint64_t last_percent = 0;
  const std::uint64_t total = rows.size();
  for (const auto& row : rows) {
    try {
      bind_row(insert, row, owner_identity_id);
      insert.exec();
      if (++inserted % kInsertLogEvery == 0) {
        logger()->info("Inserted {}/{} time entries", inserted, total);
      }
    } catch (const std::exception& e) {
      logger()->warn("Failed to index time entry {}: {}", row.file_path, e.what());
    }
    const std::uint64_t percent = inserted * 100 / total;
    if (percent != last_percent) {
      last_percent = percent;
      if (progress) {
        progress(static_cast<std::uint32_t>(70 + percent * 23 / 100),
                 fmt::format("Indexing time entries... {}/{}", inserted, total));
      }
    }
  }
  insert.reset();
  txn.commit();
  logger()->info("Time entry insert complete: {} entries in {}", inserted,
                 elapsed_since(insert_start));
  logger()->info("Time entries indexed in {} total", elapsed_since(start));
  return inserted;
}

std::uint64_t index_time_entries(RegistryIndex& index, const fs::path& data_json) {
  auto locked = index.lock();
  SQLite::Database& db = locked.db();
  const std::string path_text = text::lossy_utf8(data_json.string());
  const std::string log_name = time_log_name(data_json);
  const TimeLogFile file = parse_time_log_file(data_json);
  const auto& rows = file.rows;
  const std::string& item_type = file.item_type;
  logger()->debug("Updating {} from {} (time_log: {})", item_type, path_text, log_name);

  const std::string prefix = path_text + std::string(kEntrySuffix);
  const std::string past_prefix = path_text + "#entry.";
  std::vector<ItemTable> tables{ItemTable::Items};
  if (rebuild_table_exists(db)) tables.push_back(ItemTable::ItemsNew);

  std::uint64_t inserted = 0;
  {
    SQLite::Transaction txn(db);
    for (const ItemTable table : tables) {
      SQLite::Statement remove(db, delete_entries_sql(table));
      remove.bind(1, prefix);
      remove.bind(2, past_prefix);
      remove.exec();
      SQLite::Statement insert(db, insert_sql(table));
      for (const auto& row : rows) {
        try {
          bind_row(insert, row, index.owner_identity_id);
          insert.exec();
          if (table == ItemTable::Items) ++inserted;
        } catch (const std::exception& e) {
          logger()->warn("Failed to insert {} {}: {}", row.item_type, row.file_path, e.what());
        }
      }
    }
    txn.commit();
  }
  logger()->info("Updated {} {} from {} (time_log: {})", inserted, item_type, path_text, log_name);
  checkpoint_wal(db);
  return inserted;
}

}  // namespace tessaly::services::registry_index
