// Reading the columns of a result row strictly by their storage class, for
// the index's queries: a text column must hold text, an integer column an
// integer (a fractional number is no integer), a number column an integer
// or a real. A column that breaks this makes the row unreadable
// (UnreadableRow, naming the column); what then happens to the row is the
// query's choice: listings skip and log it (`for_each_readable_row`),
// look-ups and counts fail.
#pragma once

#include <SQLiteCpp/Statement.h>

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <type_traits>
#include <utility>
#include <vector>

#include "core/src/error.h"

namespace tessaly::services::registry_index {

// A row whose columns do not have the storage class the query reads them as.
class UnreadableRow : public Error {
 public:
  using Error::Error;
};

std::string text_at(const SQLite::Statement& row, int i);
std::optional<std::string> optional_text_at(const SQLite::Statement& row, int i);
std::int64_t int_at(const SQLite::Statement& row, int i);
std::optional<std::int64_t> optional_int_at(const SQLite::Statement& row, int i);
double number_at(const SQLite::Statement& row, int i);
std::optional<double> optional_number_at(const SQLite::Statement& row, int i);

// Logs at warning level that a row of the query named `query` was skipped.
void log_skipped_row(std::string_view query, const UnreadableRow& why);

// Steps through `q` (whose connection the caller holds locked) and hands
// each row to `read`. A row `read` finds unreadable is logged and skipped;
// an error while stepping is thrown, so a listing is never silently cut
// short.
template <class Read>
void for_each_readable_row(SQLite::Statement& q, std::string_view query, Read&& read) {
  while (q.executeStep()) {
    try {
      read(q);
    } catch (const UnreadableRow& e) {
      log_skipped_row(query, e);
    }
  }
}

// for_each_readable_row keeping what `read` makes of each row, in order.
template <class Read>
auto collect_readable_rows(SQLite::Statement& q, std::string_view query, Read&& read) {
  std::vector<std::decay_t<decltype(read(q))>> out;
  for_each_readable_row(q, query, [&](const SQLite::Statement& row) { out.push_back(read(row)); });
  return out;
}

}  // namespace tessaly::services::registry_index
