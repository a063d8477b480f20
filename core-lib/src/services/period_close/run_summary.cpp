#include "core-lib/src/services/period_close/run_summary.h"

#include <system_error>

#include "core-lib/src/notes/record_note.h"
#include "core/src/serial/serial.h"

namespace tessaly::services::period_close {
namespace {

namespace fs = std::filesystem;

// A value counts when it is a non-empty text, tagged or not.
std::optional<std::string> counted_text(const serial::YamlValue& mapping, std::string_view key) {
  const serial::YamlValue* value = mapping.find(key);
  if (!value) return std::nullopt;
  auto text = value->as_string();
  if (!text || text->empty()) return std::nullopt;
  return text;
}

std::vector<Interruption> read_interruptions(const std::optional<std::string>& text) {
  if (!text) return {};
  try {
    return serial::read_json_text<std::vector<Interruption>>(*text);
  } catch (const std::exception&) {
    return {};  // one broken element spoils the list, never the summary
  }
}

}  // namespace

fs::path notes_file_path(const fs::path& vault_root, std::optional<std::string_view> books,
                         std::string_view period) {
  fs::path folder = vault_root / "Notes" / "bookkeeping";
  if (books && !books->empty()) folder /= fs::path(std::string(*books));
  return folder / fs::path(std::string(period));
}

std::optional<RunSummary> read_run_summary(const fs::path& vault_root,
                                           std::optional<std::string_view> books,
                                           std::string_view period) {
  const fs::path run_file = notes_file_path(vault_root, books, period) / "run.md";
  std::error_code ec;
  if (!fs::exists(run_file, ec)) return std::nullopt;

  const serial::YamlValue m = notes::read_frontmatter_record(run_file);
  RunSummary out;
  out.period = counted_text(m, "period").value_or(std::string(period));
  if (books) {
    out.books = std::string(*books);
  } else {
    out.books = counted_text(m, "books");
  }
  out.status = counted_text(m, "status");
  out.phase = counted_text(m, "phase");
  out.current_activity = counted_text(m, "current_activity");
  out.started_at = counted_text(m, "started_at");
  out.updated_at = counted_text(m, "updated_at");
  out.closed_via = counted_text(m, "closed_via");
  out.interruptions = read_interruptions(counted_text(m, "interruptions"));
  return out;
}

}  // namespace tessaly::services::period_close
