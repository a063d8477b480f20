#include "core-lib/src/services/registry_index/conditions.h"

#include <utility>

namespace tessaly::services::registry_index {

void Conditions::add(std::string sql) {
  parts_.push_back(std::move(sql));
}

void Conditions::add(std::string_view column_op, std::string value) {
  add_value(column_op, std::move(value));
}

void Conditions::add(std::string_view column_op, std::int64_t value) {
  add_value(column_op, value);
}

void Conditions::add(const CaptureRange& range) {
  if (range.from) add("captured_at >= ", *range.from);
  if (range.until) add("captured_at < ", *range.until);
}

void Conditions::add_value(std::string_view column_op, Value value) {
  values_.push_back(std::move(value));
  parts_.push_back(std::string(column_op) + "?" + std::to_string(values_.size()));
}

std::string Conditions::sql() const {
  if (parts_.empty()) return "1";
  std::string out;
  for (const auto& part : parts_) {
    if (!out.empty()) out += " AND ";
    out += part;
  }
  return out;
}

void Conditions::bind(SQLite::Statement& statement) const {
  int n = 0;
  for (const auto& value : values_) {
    ++n;
    std::visit([&](const auto& v) { statement.bind(n, v); }, value);
  }
}

}  // namespace tessaly::services::registry_index
