#include "decisions/src/goals/assignments.h"

#include <algorithm>

#include "core/src/text/letter_case.h"
#include "core/src/text/white_space.h"
#include "decisions/src/frontmatter/fields.h"
#include "decisions/src/goals/note_text.h"
#include "decisions/src/goals/periods.h"

namespace tessaly::decisions::goals {
namespace {

using text::trim_white_space;

// The first "# " title of the body, skipping HTML comments the way the
// assignment reader does: a comment opens on a line that starts with "<!--"
// and does not also close there, and runs to the line holding "-->".
std::optional<std::string> first_title(std::string_view body) {
  bool in_comment = false;
  std::size_t pos = 0;
  while (pos <= body.size()) {
    auto nl = body.find('\n', pos);
    std::string_view line =
        trim_white_space(body.substr(pos, nl == std::string_view::npos ? nl : nl - pos));
    pos = nl == std::string_view::npos ? body.size() + 1 : nl + 1;
    if (in_comment) {
      in_comment = line.find("-->") == std::string_view::npos;
      continue;
    }
    if (line.size() < 2) continue;
    if (line.size() >= 4 && line.starts_with("<!--")) {
      in_comment = line.find("-->") == std::string_view::npos;
      continue;
    }
    if (line.starts_with("# ")) {
      std::string title(trim_white_space(line.substr(2)));
      if (!title.empty()) return title;
    }
  }
  return std::nullopt;
}

}  // namespace

Assignment parse_assignment(std::string_view id, std::string_view text) {
  const std::string plain = plain_note_text(text);
  Assignment a{std::string(id), {}};
  if (auto name = frontmatter::frontmatter_field(plain, "name")) {
    a.name = std::string(trim_white_space(*name));
  }
  if (a.name.empty()) {
    auto split = frontmatter::split_frontmatter(plain);
    if (auto title = first_title(split ? std::string_view(split->body) : plain)) a.name = *title;
  }
  if (a.name.empty()) a.name = a.id;
  return a;
}

std::vector<Assignment> assignments_from_notes(
    const std::vector<std::pair<std::string, std::string>>& notes) {
  std::vector<std::pair<std::string, Assignment>> keyed;
  keyed.reserve(notes.size());
  for (const auto& [stem, note] : notes) {
    Assignment a = parse_assignment(stem, note);
    keyed.emplace_back(text::unicode_lower(a.name), std::move(a));
  }
  std::sort(keyed.begin(), keyed.end(), [](const auto& x, const auto& y) {
    if (x.first != y.first) return x.first < y.first;
    return x.second.id < y.second.id;
  });
  std::vector<Assignment> out;
  out.reserve(keyed.size());
  for (auto& k : keyed) out.push_back(std::move(k.second));
  return out;
}

std::optional<Assignment> find_assignment(const std::optional<std::string>& name,
                                          const std::vector<Assignment>& assignments) {
  const std::string_view wanted = name ? trim_white_space(*name) : std::string_view();
  if (wanted.empty()) {
    if (assignments.size() == 1) return assignments.front();
    return std::nullopt;
  }
  const std::string key = title_slug(wanted);
  for (const auto& a : assignments) {
    if (a.id == key || title_slug(a.name) == key || text::equals_ascii_nocase(a.name, wanted)) {
      return a;
    }
  }
  return std::nullopt;
}

}  // namespace tessaly::decisions::goals
