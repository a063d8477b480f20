#include "core-lib/src/services/registry_index/period_close_docs.h"

#include <SQLiteCpp/Statement.h>

#include <charconv>
#include <cstdint>
#include <vector>

#include "core-lib/src/notes/asset_note.h"
#include "core-lib/src/services/registry_index/registry_row.h"
#include "core-lib/src/services/registry_index/yaml_fields.h"
#include "core/src/error.h"
#include "core/src/serial/yaml.h"
#include "core/src/text/utf8.h"
#include "core/src/text/white_space.h"
#include "decisions/src/books/set_names.h"

namespace tessaly::services::registry_index {
namespace fs = std::filesystem;
using serial::Kind;
using serial::YamlValue;

namespace {

// Optional sign, digits, then optionally "." and more digits; a side of
// the "." may be empty (".50", "12."), not both.
std::optional<double> parse_decimal(std::string_view s) {
  std::size_t i = 0;
  if (i < s.size() && (s[i] == '+' || s[i] == '-')) ++i;
  std::size_t digits = 0;
  while (i < s.size() && s[i] >= '0' && s[i] <= '9') ++i, ++digits;
  if (i < s.size() && s[i] == '.') {
    ++i;
    while (i < s.size() && s[i] >= '0' && s[i] <= '9') ++i, ++digits;
  }
  if (i != s.size() || digits == 0) return std::nullopt;
  if (s.front() == '+') s.remove_prefix(1);
  double out = 0;
  const auto [end, ec] = std::from_chars(s.data(), s.data() + s.size(), out);
  if (ec != std::errc() || end != s.data() + s.size()) return std::nullopt;
  return out;
}

// Whether the digits before `separator` (after a sign) could lead a
// thousands group: there are some and the first is not "0". "1.234" is a
// thousand; "0.125" and "0,125" are an eighth.
bool leads_group(const std::string& s, std::size_t separator) {
  const std::size_t start = (s[0] == '+' || s[0] == '-') ? 1 : 0;
  return start < separator && s[start] != '0';
}

std::string without(std::string s, char c) {
  std::erase(s, c);
  return s;
}

std::string replaced(std::string s, char from, char to) {
  for (auto& ch : s) {
    if (ch == from) ch = to;
  }
  return s;
}

std::optional<double> amount_from_text(std::string_view text) {
  const auto trimmed = text::trim_white_space(text);
  std::string s;
  for (char c : trimmed) {
    if ((c >= '0' && c <= '9') || c == '+' || c == ',' || c == '-' || c == '.') s += c;
  }
  if (s.empty()) return std::nullopt;
  const auto last_comma = s.rfind(',');
  const auto last_dot = s.rfind('.');
  if (last_comma != std::string::npos && last_dot != std::string::npos) {
    s = last_comma > last_dot ? replaced(without(s, '.'), ',', '.') : without(s, ',');
  } else if (last_comma != std::string::npos) {
    const auto after = s.size() - last_comma - 1;
    const bool one_comma = s.find(',') == last_comma;
    const bool decimal = after == 1 || after == 2 || (one_comma && !leads_group(s, last_comma));
    s = decimal ? replaced(s, ',', '.') : without(s, ',');
  } else if (last_dot != std::string::npos) {
    const bool one_dot = s.find('.') == last_dot;
    if (one_dot && s.size() - last_dot - 1 == 3 && s.size() >= 5 && leads_group(s, last_dot)) {
      s = without(s, '.');
    }
  }
  return parse_decimal(s);
}

}  // namespace

std::optional<double> parse_amount(const YamlValue& value) {
  if (!value.is_scalar()) return std::nullopt;
  const auto r = resolved_scalar(value);
  switch (r.kind) {
    case Kind::Unsigned:
      return static_cast<double>(r.u);
    case Kind::Signed:
      return static_cast<double>(r.i);
    case Kind::Float:
      return r.f;
    case Kind::String:
      return amount_from_text(value.scalar());
    default:
      return std::nullopt;
  }
}

std::string books_from_path(const fs::path& path) {
  std::vector<std::string> parts;
  for (const auto& p : path) parts.push_back(p.string());
  for (std::size_t i = parts.size(); i-- > 0;) {
    if (parts[i] != "bookkeeping") continue;
    if (i + 1 >= parts.size() || decisions::books::is_period_id(parts[i + 1])) return "";
    return text::lossy_utf8(parts[i + 1]);  // stored as text, like the path
  }
  return "";
}

void index_period_close_docs(SQLite::Database& db, const fs::path& path) {
  const std::string text = with_context("read period-close file " + path.string(), [&] {
    // A pipe under a document's name would never end.
    check_readable_note(path);
    return notes::read_note_file(path);
  });
  const auto parts = notes::extract_frontmatter(text);
  const YamlValue parsed = with_context("parse frontmatter " + path.string(),
                                        [&] { return serial::read_yaml<YamlValue>(parts.yaml); });
  const YamlValue empty = YamlValue::mapping();
  const YamlValue& fm = parsed.is_mapping() ? parsed : empty;
  const std::string path_text = text::lossy_utf8(path.string());
  const std::string books = books_from_path(path);

  if (text_field(fm, "kind") == "period_close_run") {
    std::string period = text_field(fm, "period").value_or(path.parent_path().filename().string());
    if (period.empty()) return;
    SQLite::Statement q(db,
                        "INSERT OR REPLACE INTO period_close_runs (books, period, phase, steps, "
                        "current_activity, status, accountant, started_at, updated_at, file_path, "
                        "closed_via, interruptions) VALUES (?1, ?2, ?3, ?4, ?5, ?6, ?7, ?8, ?9, "
                        "?10, ?11, ?12)");
    q.bind(1, books);
    q.bind(2, period);
    int i = 3;
    for (const char* key : {"phase", "steps", "current_activity", "status", "accountant",
                            "started_at", "updated_at"}) {
      bind_optional_text(q, i++, text_field(fm, key));
    }
    q.bind(10, path_text);
    bind_optional_text(q, 11, text_field(fm, "closed_via"));
    bind_optional_text(q, 12, text_field(fm, "interruptions"));
    q.exec();
    return;
  }

  const auto line_key = text_field(fm, "line_key");
  if (!line_key || line_key->empty()) return;
  SQLite::Statement q(db,
                      "INSERT OR REPLACE INTO period_close_materials (line_key, books, period, "
                      "kind, sort_order, date, vendor, amount, currency, category, receipt_path, "
                      "staged_as, confidence, status, question_slug, label, source, detail, why, "
                      "photo_uuid, instrument, allocation, updated_at, file_path) VALUES (?1, ?2, "
                      "?3, ?4, ?5, ?6, ?7, ?8, ?9, ?10, ?11, ?12, ?13, ?14, ?15, ?16, ?17, ?18, "
                      "?19, ?20, ?21, ?22, ?23, ?24)");
  q.bind(1, *line_key);
  q.bind(2, books);
  bind_optional_text(q, 3, text_field(fm, "period"));
  bind_optional_text(q, 4, text_field(fm, "kind"));
  q.bind(5, static_cast<int64_t>(integer_field(fm, "sort_order").value_or(0)));
  bind_optional_text(q, 6, text_field(fm, "date"));
  bind_optional_text(q, 7, text_field(fm, "vendor"));
  const YamlValue* amount_value = fm.find("amount");
  if (const auto amount = amount_value ? parse_amount(*amount_value) : std::nullopt) {
    q.bind(8, *amount);
  } else {
    q.bind(8);
  }
  int i = 9;
  for (const char* key : {"currency", "category", "receipt_path", "staged_as", "confidence",
                          "status", "question_slug", "label", "source", "detail", "why",
                          "photo_uuid", "instrument", "allocation", "updated_at"}) {
    bind_optional_text(q, i++, text_field(fm, key));
  }
  q.bind(24, path_text);
  q.exec();
}

void reindex_period_close_file(RegistryIndex& index, const fs::path& path) {
  auto locked = index.lock();
  index_period_close_docs(locked.db(), path);
}

}  // namespace tessaly::services::registry_index
