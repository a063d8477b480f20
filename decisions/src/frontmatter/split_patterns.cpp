#include "decisions/src/frontmatter/split_patterns.h"

namespace tessaly::decisions::frontmatter {
namespace {

// Where the front matter starts: after "^---[ \t]*\r?\n", or npos.
std::size_t after_opening(std::string_view t) {
  if (!t.starts_with("---")) return std::string_view::npos;
  std::size_t p = 3;
  while (p < t.size() && (t[p] == ' ' || t[p] == '\t')) ++p;
  if (p < t.size() && t[p] == '\r') ++p;
  if (p < t.size() && t[p] == '\n') return p + 1;
  return std::string_view::npos;
}

// Calls `closes(q)` for each LF at q >= start that is followed by "---", in
// order, until it returns true; gives the front matter's end for that LF
// (before its CR, if any), or npos. The first LF that closes gives the
// shortest front matter, which is what the lazy group takes.
template <class Closes>
std::size_t find_close(std::string_view t, std::size_t start, Closes&& closes) {
  for (std::size_t q = t.find('\n', start); q != std::string_view::npos; q = t.find('\n', q + 1)) {
    if (t.compare(q + 1, 3, "---") != 0) continue;
    if (!closes(q)) continue;
    return q > start && t[q - 1] == '\r' ? q - 1 : q;
  }
  return std::string_view::npos;
}

}  // namespace

std::optional<std::string_view> match_frontmatter(std::string_view text) {
  std::size_t start = after_opening(text);
  if (start == std::string_view::npos) return std::nullopt;
  std::size_t end = find_close(text, start, [](std::size_t) { return true; });
  if (end == std::string_view::npos) return std::nullopt;
  return text.substr(start, end - start);
}

std::optional<FrontmatterAndBody> match_frontmatter_body(std::string_view text) {
  std::size_t start = after_opening(text);
  if (start == std::string_view::npos) return std::nullopt;
  std::size_t body = 0;
  // The closing line: "---[ \t]*\r?\n".
  std::size_t end = find_close(text, start, [&](std::size_t q) {
    std::size_t r = q + 4;
    while (r < text.size() && (text[r] == ' ' || text[r] == '\t')) ++r;
    if (r < text.size() && text[r] == '\r') ++r;
    if (r >= text.size() || text[r] != '\n') return false;
    body = r + 1;
    return true;
  });
  if (end == std::string_view::npos) return std::nullopt;
  return FrontmatterAndBody{text.substr(start, end - start), text.substr(body)};
}

}  // namespace tessaly::decisions::frontmatter
