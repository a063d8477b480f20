// The WHERE clause of a listing: fixed condition texts and conditions on
// values that are bound, never written into the statement ("item_type = ?1").
#pragma once

#include <SQLiteCpp/Statement.h>

#include <cstdint>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "core-lib/src/services/registry_index/capture_times.h"

namespace tessaly::services::registry_index {

class Conditions {
 public:
  // A condition without values; `sql` is program text only.
  void add(std::string sql);
  // `column_op` followed by the next parameter ("status = " gives
  // "status = ?2") and the value bound to it.
  void add(std::string_view column_op, std::string value);
  void add(std::string_view column_op, std::int64_t value);
  // "captured_at >= ?N" and "captured_at < ?M" for the bounds that are set.
  void add(const CaptureRange& range);

  // The conditions joined with " AND "; "1" when there are none.
  std::string sql() const;
  // Binds every value to its parameter, in order.
  void bind(SQLite::Statement& statement) const;
  // The number the next bound value gets.
  int next_parameter() const { return static_cast<int>(values_.size()) + 1; }

 private:
  using Value = std::variant<std::string, std::int64_t>;
  void add_value(std::string_view column_op, Value value);
  std::vector<std::string> parts_;
  std::vector<Value> values_;
};

}  // namespace tessaly::services::registry_index
