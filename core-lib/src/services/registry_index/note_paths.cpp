#include "core-lib/src/services/registry_index/note_paths.h"

#include <SQLiteCpp/Column.h>

#include <chrono>
#include <ctime>
#include <system_error>

#include "core/src/log.h"

namespace tessaly::services::registry_index {
namespace fs = std::filesystem;

namespace {

// The pieces of a path text between "/" or "\" separators, with where each
// begins, so a relative part can be cut from the original text.
struct Piece {
  std::string_view text;
  std::size_t start;
};

std::vector<Piece> pieces_of(std::string_view s) {
  std::vector<Piece> out;
  std::size_t i = 0;
  while (i < s.size()) {
    if (s[i] == '/' || s[i] == '\\') {
      ++i;
      continue;
    }
    const std::size_t start = i;
    while (i < s.size() && s[i] != '/' && s[i] != '\\') ++i;
    out.push_back({s.substr(start, i - start), start});
  }
  return out;
}

// The text of `path` after the pieces of `base`, when `path` lies strictly
// inside `base`.
std::optional<std::string_view> after(std::string_view path, std::string_view base) {
  const auto p = pieces_of(path);
  const auto b = pieces_of(base);
  if (p.size() <= b.size()) return std::nullopt;
  // Both absolute or both relative.
  const bool p_abs = !path.empty() && (path[0] == '/' || path[0] == '\\');
  const bool b_abs = !base.empty() && (base[0] == '/' || base[0] == '\\');
  if (p_abs != b_abs) return std::nullopt;
  for (std::size_t i = 0; i < b.size(); ++i) {
    if (p[i].text != b[i].text) return std::nullopt;
  }
  return path.substr(p[b.size()].start);
}

}  // namespace

std::string relative_note_link(std::string_view path, const fs::path& base) {
  if (const auto rel = after(path, base.string())) return std::string(*rel);
  if (base.has_parent_path() && base.parent_path() != base) {
    if (const auto rel = after(path, base.parent_path().string())) {
      return "../" + std::string(*rel);
    }
  }
  return std::string(path);
}

std::string clock_time_from_millis(std::int64_t millis) {
  std::int64_t secs = millis / 1000;
  if (millis % 1000 < 0) --secs;  // floor, so times before 1970 fall in their own minute
  const auto t = static_cast<std::time_t>(secs);
  std::tm tm{};
  if (static_cast<std::int64_t>(t) != secs || localtime_r(&t, &tm) == nullptr) return "00:00";
  // Date-times are kept for years -262143 to 262143; beyond them an instant
  // names no date.
  constexpr int kMaxYear = 262143;
  const long long year = static_cast<long long>(tm.tm_year) + 1900;
  if (year > kMaxYear || year < -kMaxYear) return "00:00";
  char buf[8];
  if (std::strftime(buf, sizeof buf, "%H:%M", &tm) == 0) return "00:00";
  return buf;
}

namespace {

// Where `path` goes on below `folder`; none when it does not lie there.
std::optional<fs::path::iterator> past(const fs::path& path, const fs::path& folder) {
  auto p = path.begin();
  for (auto f = folder.begin(); f != folder.end(); ++f) {
    if (f->empty()) continue;  // a trailing separator of the folder
    if (p == path.end() || *p != *f) return std::nullopt;
    ++p;
  }
  return p;
}

}  // namespace

bool is_path_inside(const fs::path& path, const fs::path& folder) {
  return past(path, folder).has_value();
}

std::optional<std::string> first_folder_below(const fs::path& path, const fs::path& root) {
  const auto rest = past(path, root);
  if (!rest) return std::nullopt;
  const auto p = *rest;
  if (p == path.end()) return std::nullopt;
  const std::string first = p->string();
  if (first.empty() || first.front() == '.') return std::nullopt;
  return first;
}

namespace {

template <class Read>
void each_row(SQLite::Statement& query, Read read) {
  for (;;) {
    try {
      if (!query.executeStep()) return;
    } catch (const std::exception&) {
      return;  // the rows end at a failure to step
    }
    read();
  }
}

}  // namespace

std::vector<std::string> read_text_rows(SQLite::Statement& query) {
  std::vector<std::string> out;
  each_row(query, [&] {
    const auto c = query.getColumn(0);
    if (c.isText()) out.push_back(c.getString());
  });
  return out;
}

std::vector<std::pair<std::string, std::string>> read_text_pair_rows(SQLite::Statement& query) {
  std::vector<std::pair<std::string, std::string>> out;
  each_row(query, [&] {
    const auto a = query.getColumn(0);
    const auto b = query.getColumn(1);
    if (a.isText() && b.isText()) out.emplace_back(a.getString(), b.getString());
  });
  return out;
}

void log_unlisted_folders(const std::vector<std::filesystem::path>& folders) {
  for (const auto& folder : folders) {
    log::get("tessaly::services::registry_index")
        ->warn("Could not list {}; the notes in it are left out of the index", folder.string());
  }
}

}  // namespace tessaly::services::registry_index
