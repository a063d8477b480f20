// Reading the top-level fields of a note's YAML front matter the way the
// index stores them (a tagged value counts as the value it tags), and
// binding optional texts. Shared by the entity and period-close rows.
#pragma once

#include <SQLiteCpp/Statement.h>

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "core/src/serial/yaml_resolve.h"
#include "core/src/serial/yaml_value.h"

namespace tessaly::services::registry_index {

// What a scalar means under the core schema and its tag.
serial::yaml::Resolved resolved_scalar(const serial::YamlValue& v);

// The field's text when it is a string; none when missing or of another type.
std::optional<std::string> text_field(const serial::YamlValue& fields, std::string_view key);

// The field's integer when it is one that fits a signed 64-bit value.
std::optional<std::int64_t> integer_field(const serial::YamlValue& fields, std::string_view key);

// Binds the text, or NULL.
void bind_optional_text(SQLite::Statement& q, int index, const std::optional<std::string>& value);

}  // namespace tessaly::services::registry_index
