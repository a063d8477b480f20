#include "core-lib/src/services/registry_index/row_reading.h"

#include <SQLiteCpp/Column.h>

#include "core/src/log.h"

namespace tessaly::services::registry_index {

namespace {

[[noreturn]] void unreadable(const SQLite::Column& c, std::string_view what) {
  throw UnreadableRow("Column " + std::string(c.getName()) + " is not " + std::string(what));
}

}  // namespace

std::string text_at(const SQLite::Statement& row, int i) {
  const auto c = row.getColumn(i);
  if (!c.isText()) unreadable(c, "text");
  return c.getString();
}

std::optional<std::string> optional_text_at(const SQLite::Statement& row, int i) {
  if (row.isColumnNull(i)) return std::nullopt;
  return text_at(row, i);
}

std::int64_t int_at(const SQLite::Statement& row, int i) {
  const auto c = row.getColumn(i);
  if (!c.isInteger()) unreadable(c, "an integer");
  return c.getInt64();
}

std::optional<std::int64_t> optional_int_at(const SQLite::Statement& row, int i) {
  if (row.isColumnNull(i)) return std::nullopt;
  return int_at(row, i);
}

double number_at(const SQLite::Statement& row, int i) {
  const auto c = row.getColumn(i);
  if (!c.isInteger() && !c.isFloat()) unreadable(c, "a number");
  return c.getDouble();
}

std::optional<double> optional_number_at(const SQLite::Statement& row, int i) {
  if (row.isColumnNull(i)) return std::nullopt;
  return number_at(row, i);
}

void log_skipped_row(std::string_view query, const UnreadableRow& why) {
  log::get("tessaly::services::registry_index")
      ->warn("Registry index: skipped a row of {} that cannot be read: {}", query, why.what());
}

}  // namespace tessaly::services::registry_index
