// Reading the columns of an index row by position, strictly: a value of
// another storage class than the one asked for is an error, never silently
// converted, so a damaged row is noticed instead of shown wrong.
//
// Every reader throws tessaly::Error naming the column ("Column status is not
// text"); the listings log that text and skip the row.
#pragma once

#include <SQLiteCpp/Statement.h>

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace tessaly::services::registry_index {

// TEXT; NULL or any other class fails.
std::string required_text(const SQLite::Statement& row, int column);
// TEXT or NULL (absent).
std::optional<std::string> optional_text(const SQLite::Statement& row, int column);
// INTEGER; NULL or any other class fails.
std::int64_t required_integer(const SQLite::Statement& row, int column);
// INTEGER that fits in 32 bits; anything else fails.
std::int32_t required_int32(const SQLite::Statement& row, int column);
// INTEGER (0 false, anything else true) or NULL (absent).
std::optional<bool> optional_bool(const SQLite::Statement& row, int column);
// INTEGER or REAL as a double, or NULL (absent).
std::optional<double> optional_number(const SQLite::Statement& row, int column);

// A comma-separated list column: absent or empty text gives no list;
// otherwise every piece between commas, trimmed of white space. Empty pieces
// stay ("a," gives "a" and "").
std::optional<std::vector<std::string>> comma_list(const std::optional<std::string>& text);

// Steps through every row of `statement` and hands each to `read`. When
// `read` throws, the row is logged at warning level as `failure` followed by
// the error text and left out; a failing step throws its SQLite::Exception.
void for_each_row(SQLite::Statement& statement, std::string_view failure,
                  const std::function<void(const SQLite::Statement&)>& read);

}  // namespace tessaly::services::registry_index
