#include "core-lib/src/services/registry_index/row_readers.h"

#include <SQLiteCpp/Column.h>

#include <limits>
#include <string_view>

#include "core/src/error.h"
#include "core/src/log.h"
#include "core/src/text/white_space.h"

namespace tessaly::services::registry_index {

namespace {

[[noreturn]] void fail(const SQLite::Column& c, std::string_view what) {
  throw Error(std::string("Column ") + c.getName() + " is not " + std::string(what));
}

}  // namespace

std::string required_text(const SQLite::Statement& row, int column) {
  const auto c = row.getColumn(column);
  if (!c.isText()) fail(c, "text");
  return c.getString();
}

std::optional<std::string> optional_text(const SQLite::Statement& row, int column) {
  const auto c = row.getColumn(column);
  if (c.isNull()) return std::nullopt;
  if (!c.isText()) fail(c, "text");
  return c.getString();
}

std::int64_t required_integer(const SQLite::Statement& row, int column) {
  const auto c = row.getColumn(column);
  if (!c.isInteger()) fail(c, "an integer");
  return c.getInt64();
}

std::int32_t required_int32(const SQLite::Statement& row, int column) {
  const auto c = row.getColumn(column);
  if (!c.isInteger()) fail(c, "an integer");
  const std::int64_t v = c.getInt64();
  if (v < std::numeric_limits<std::int32_t>::min() ||
      v > std::numeric_limits<std::int32_t>::max()) {
    fail(c, "a 32-bit integer");
  }
  return static_cast<std::int32_t>(v);
}

std::optional<bool> optional_bool(const SQLite::Statement& row, int column) {
  const auto c = row.getColumn(column);
  if (c.isNull()) return std::nullopt;
  if (!c.isInteger()) fail(c, "an integer");
  return c.getInt64() != 0;
}

std::optional<double> optional_number(const SQLite::Statement& row, int column) {
  const auto c = row.getColumn(column);
  if (c.isNull()) return std::nullopt;
  if (!c.isInteger() && !c.isFloat()) fail(c, "a number");
  return c.getDouble();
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

void for_each_row(SQLite::Statement& statement, std::string_view failure,
                  const std::function<void(const SQLite::Statement&)>& read) {
  while (statement.executeStep()) {
    try {
      read(statement);
    } catch (const SQLite::Exception&) {
      throw;  // the statement itself failed, not this row
    } catch (const std::exception& e) {
      log::get("tessaly::services::registry_index")->warn("{}{}", failure, e.what());
    }
  }
}

}  // namespace tessaly::services::registry_index
