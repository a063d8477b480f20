// Period-close documents in the index: each run document ("run.md", kind
// "period_close_run") is one row of period_close_runs, each material
// document (one ledger or checklist line, with a line_key) one row of
// period_close_materials, so the shell reads a period's progress with SQL.
// The set of books comes from the path: the folder after the last
// "bookkeeping" component, unless that is a period id (the implicit set, "").
#pragma once

#include <SQLiteCpp/Database.h>

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

#include "core-lib/src/services/registry_index/registry_index.h"
#include "core/src/serial/yaml_value.h"

namespace tessaly::services::registry_index {

// Reads one document and writes its row (INSERT OR REPLACE by its key) on
// `db`, whose lock the caller holds. A run without a period or a material
// without a line_key is passed over. Throws tessaly::Error ("read
// period-close file <path>", "No frontmatter found in markdown", "parse
// frontmatter <path>") or the SQLite error.
void index_period_close_docs(SQLite::Database& db, const std::filesystem::path& path);

// The same under the index's connection lock.
void reindex_period_close_file(RegistryIndex& index, const std::filesystem::path& path);

// The set of books a document's path names ("" for the implicit one).
std::string books_from_path(const std::filesystem::path& path);

// An amount as people write it: a YAML number as it is; a text with
// currency signs and spaces dropped and "," or "." read as the decimal
// separator by position ("1.234,56", "1,234.56", "12,5", "1.234"), where a
// thousands group never follows a lone 0 ("0.125" and "0,125" are an
// eighth). None when nothing readable is left.
std::optional<double> parse_amount(const serial::YamlValue& value);

}  // namespace tessaly::services::registry_index
