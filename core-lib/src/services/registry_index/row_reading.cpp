#include "core-lib/src/services/registry_index/row_reading.h"

#include <SQLiteCpp/Column.h>

#include <limits>

#include "core/src/log.h"
#include "core/src/text/white_space.h"

namespace tessaly::services::registry_index {

namespace {

[[noreturn]] void unreadable(const SQLite::Column& c, std::string_view what) {
  throw UnreadableRow("Column " + std::string(c.getName()) + " is " + std::string(what));
}

}  // namespace

std::string text_at(const SQLite::Statement& row, int i) {
  const auto c = row.getColumn(i);
  if (!c.isText()) unreadable(c, "not text");
  return c.getString();
}

std::optional<std::string> optional_text_at(const SQLite::Statement& row, int i) {
  if (row.isColumnNull(i)) return std::nullopt;
  return text_at(row, i);
}

std::int64_t int_at(const SQLite::Statement& row, int i) {
  const auto c = row.getColumn(i);
  if (!c.isInteger()) unreadable(c, "not an integer");
  return c.getInt64();
}

std::optional<std::int64_t> optional_int_at(const SQLite::Statement& row, int i) {
  if (row.isColumnNull(i)) return std::nullopt;
  return int_at(row, i);
}

std::int32_t int32_at(const SQLite::Statement& row, int i) {
  const std::int64_t v = int_at(row, i);
  if (v < std::numeric_limits<std::int32_t>::min() ||
      v > std::numeric_limits<std::int32_t>::max()) {
    unreadable(row.getColumn(i), "not a 32-bit integer");
  }
  return static_cast<std::int32_t>(v);
}

std::uint64_t count_at(const SQLite::Statement& row, int i) {
  const std::int64_t v = int_at(row, i);
  if (v < 0) unreadable(row.getColumn(i), "negative");
  return static_cast<std::uint64_t>(v);
}

std::optional<bool> optional_bool_at(const SQLite::Statement& row, int i) {
  const auto v = optional_int_at(row, i);
  if (!v) return std::nullopt;
  return *v != 0;
}

double number_at(const SQLite::Statement& row, int i) {
  const auto c = row.getColumn(i);
  if (!c.isInteger() && !c.isFloat()) unreadable(c, "not a number");
  return c.getDouble();
}

std::optional<double> optional_number_at(const SQLite::Statement& row, int i) {
  if (row.isColumnNull(i)) return std::nullopt;
  return number_at(row, i);
}

std::optional<std::vector<std::string>> comma_list(const std::optional<std::string>& text) {
  if (!text || text->empty()) return std::nullopt;
  std::vector<std::string> out;
  std::string_view rest = *text;
  for (;;) {
    const auto comma = rest.find(',');
    out.emplace_back(text::trim_white_space(rest.substr(0, comma)));
    if (comma == std::string_view::npos) break;
    rest.remove_prefix(comma + 1);
  }
  return out;
}

std::string skipped_row_of(std::string_view query) {
  return "Registry index: skipped a row of " + std::string(query) + " that cannot be read: ";
}

void log_skipped_row(std::string_view failure, const UnreadableRow& why) {
  log::get("tessaly::services::registry_index")->warn("{}{}", failure, why.what());
}

}  // namespace tessaly::services::registry_index
