#include "core-lib/src/services/registry_index/yaml_fields.h"

namespace tessaly::services::registry_index {

serial::yaml::Resolved resolved_scalar(const serial::YamlValue& v) {
  return serial::yaml::resolve_scalar(v.scalar(), v.is_plain(), v.tag());
}

std::optional<std::string> text_field(const serial::YamlValue& fields, std::string_view key) {
  const serial::YamlValue* v = fields.find(key);
  if (!v) return std::nullopt;
  return v->as_string();
}

std::optional<std::int64_t> integer_field(const serial::YamlValue& fields, std::string_view key) {
  const serial::YamlValue* v = fields.find(key);
  if (!v || !v->is_scalar()) return std::nullopt;
  const auto r = resolved_scalar(*v);
  if (r.kind == serial::Kind::Signed) return r.i;
  if (r.kind == serial::Kind::Unsigned && r.u <= static_cast<std::uint64_t>(INT64_MAX)) {
    return static_cast<std::int64_t>(r.u);
  }
  return std::nullopt;
}

void bind_optional_text(SQLite::Statement& q, int index, const std::optional<std::string>& value) {
  if (value) {
    q.bind(index, *value);
  } else {
    q.bind(index);
  }
}

}  // namespace tessaly::services::registry_index
