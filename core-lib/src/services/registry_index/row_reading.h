// Reading the columns of a result row strictly by their storage class, for
// the index's queries: a text column must hold text, an integer column an
// integer (a fractional number is no integer), a number column an integer
// or a real. A value of another class is never silently converted, so a
// damaged row is noticed instead of shown wrong: it makes the row
// unreadable (UnreadableRow, naming the column: "Column status is not
// text"). What then happens to the row is the query's choice: listings skip
// and log it (`for_each_readable_row`), look-ups and counts fail.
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

// TEXT; NULL or any other class fails.
std::string text_at(const SQLite::Statement& row, int i);
// TEXT or NULL (absent).
std::optional<std::string> optional_text_at(const SQLite::Statement& row, int i);
// INTEGER; NULL or any other class fails.
std::int64_t int_at(const SQLite::Statement& row, int i);
// INTEGER or NULL (absent).
std::optional<std::int64_t> optional_int_at(const SQLite::Statement& row, int i);
// INTEGER that fits in 32 bits; anything else fails.
std::int32_t int32_at(const SQLite::Statement& row, int i);
// A count: an INTEGER that is not negative.
std::uint64_t count_at(const SQLite::Statement& row, int i);
// INTEGER (0 false, anything else true) or NULL (absent).
std::optional<bool> optional_bool_at(const SQLite::Statement& row, int i);
// INTEGER or REAL as a double; NULL or any other class fails.
double number_at(const SQLite::Statement& row, int i);
// INTEGER or REAL as a double, or NULL (absent).
std::optional<double> optional_number_at(const SQLite::Statement& row, int i);

// A comma-separated list column: absent or empty text gives no list;
// otherwise every piece between commas, trimmed of white space. Empty pieces
// stay ("a," gives "a" and "").
std::optional<std::vector<std::string>> comma_list(const std::optional<std::string>& text);

// The log prefix of a skipped row of the query named `query`:
// "Registry index: skipped a row of {query} that cannot be read: ".
std::string skipped_row_of(std::string_view query);

// Logs at warning level `failure` followed by the reason the row is
// unreadable.
void log_skipped_row(std::string_view failure, const UnreadableRow& why);

// Steps through `q` (whose connection the caller holds locked) and hands
// each row to `read`. A row `read` finds unreadable is logged (`failure`
// and the reason, see log_skipped_row) and skipped; any other error, and
// above all an error while stepping, is thrown, so a listing is never
// silently cut short.
template <class Read>
void for_each_readable_row(SQLite::Statement& q, std::string_view failure, Read&& read) {
  while (q.executeStep()) {
    try {
      read(q);
    } catch (const UnreadableRow& e) {
      log_skipped_row(failure, e);
    }
  }
}

// for_each_readable_row keeping what `read` makes of each row, in order.
template <class Read>
auto collect_readable_rows(SQLite::Statement& q, std::string_view failure, Read&& read) {
  std::vector<std::decay_t<decltype(read(q))>> out;
  for_each_readable_row(q, failure,
                        [&](const SQLite::Statement& row) { out.push_back(read(row)); });
  return out;
}

}  // namespace tessaly::services::registry_index
