#include "decisions/src/frontmatter/fields.h"

#include <algorithm>

#include "core/src/serial/yaml_sink.h"
#include "core/src/text/letters.h"
#include "core/src/text/line_ends.h"
#include "core/src/text/utf8.h"
#include "core/src/text/white_space.h"

namespace tessaly::decisions::frontmatter {
namespace {

struct Views {
  std::string_view yaml;
  std::string_view body;
};

// Whether `line` (with its line feed) closes the block.
bool is_closing_line(std::string_view line) {
  return line.starts_with("---") && text::trim_white_space_end(line.substr(3)).empty();
}

std::optional<Views> split_views(std::string_view text) {
  if (text.size() < 3 || !text.starts_with("---")) return std::nullopt;
  std::string_view rest = text.substr(text.size() > 3 && text[3] == '\n' ? 4 : 3);
  std::size_t pos = 0;
  while (pos < rest.size()) {
    std::size_t nl = rest.find('\n', pos);
    std::size_t end = nl == std::string_view::npos ? rest.size() : nl + 1;
    if (is_closing_line(rest.substr(pos, end - pos))) {
      return Views{rest.substr(0, pos), rest.substr(end)};
    }
    pos = end;
  }
  return std::nullopt;
}

using text::split_lines;

// Whether a double quote in `s` is not escaped by a backslash.
bool has_closing_quote(std::string_view s) {
  bool escaped = false;
  for (char c : s) {
    if (escaped) {
      escaped = false;
    } else if (c == '\\') {
      escaped = true;
    } else if (c == '"') {
      return true;
    }
  }
  return false;
}

std::string_view raw_value(std::string_view line) {
  auto colon = line.find(':');
  return colon == std::string_view::npos ? std::string_view() : line.substr(colon + 1);
}

// The line that closes the double-quoted text opened on the key line at `i`.
std::optional<std::size_t> closing_quote_line(const std::vector<std::string_view>& lines,
                                              std::size_t i) {
  for (std::size_t j = i + 1; j < lines.size(); ++j) {
    if (has_closing_quote(lines[j])) return j;
  }
  return std::nullopt;
}

// Where the walk of key lines resumes after the key line at `i`.
std::size_t resume_after(const std::vector<std::string_view>& lines, std::size_t i) {
  std::size_t j = i + 1;
  switch (value_continuation(lines[i])) {
    case ValueContinuation::Plain:
      return j;
    case ValueContinuation::BlockScalar:
      while (j < lines.size() &&
             (text::is_blank(lines[j]) || text::starts_with_white_space(lines[j]))) {
        ++j;
      }
      return j;
    case ValueContinuation::OpenQuote: {
      auto close = closing_quote_line(lines, i);
      return close ? *close + 1 : lines.size();  // unclosed: the walk ends
    }
  }
  return j;
}

bool is_dash_item(std::string_view line) {
  return line == "-" || line.starts_with("- ") || line.starts_with("-\t");
}

// Whether a line reads as a mapping entry, even one the helpers do not take
// for a key line ("my key: x", "\"k\": x").
bool looks_like_entry(std::string_view line) {
  for (std::size_t i = 0; i < line.size(); ++i) {
    if (line[i] == ':' && (i + 1 == line.size() || line[i + 1] == ' ' || line[i + 1] == '\t')) {
      return true;
    }
  }
  return false;
}

// The end of the lines that hold the value of the key line at `i`: the lines
// the walk skips, and for a plain value the lines after it that are indented,
// dashed or no mapping entry at all (a block list, a flow list, plain text
// over several lines, a block scalar starting on the next line). Blank and
// comment lines count only when more of the value follows them, so the
// spacing and comments before the next key stay. An unclosed quote keeps the
// lines after it: what they are is anyone's guess.
std::size_t value_end(const std::vector<std::string_view>& lines, std::size_t i) {
  ValueContinuation how = value_continuation(lines[i]);
  if (how == ValueContinuation::OpenQuote) {
    auto close = closing_quote_line(lines, i);
    return close ? *close + 1 : i + 1;
  }
  std::size_t end = i + 1;
  for (std::size_t j = i + 1; j < lines.size(); ++j) {
    std::string_view line = lines[j];
    if (text::is_blank(line) || line.starts_with('#')) continue;
    bool more = text::starts_with_white_space(line) ||
                (how == ValueContinuation::Plain &&
                 (is_dash_item(line) || (!frontmatter_line_key(line) && !looks_like_entry(line))));
    if (!more) break;
    end = j + 1;
  }
  return end;
}

// Visits every line the walk reaches (key line or not), in order.
template <class F>
void walk(const std::vector<std::string_view>& lines, F&& visit) {
  std::size_t i = 0;
  while (i < lines.size()) {
    auto key = frontmatter_line_key(lines[i]);
    visit(i, key);
    i = key ? resume_after(lines, i) : i + 1;
  }
}

std::string_view trim_line_feeds(std::string_view s) {
  while (!s.empty() && s.front() == '\n') s.remove_prefix(1);
  while (!s.empty() && s.back() == '\n') s.remove_suffix(1);
  return s;
}

std::string_view trim_leading_line_feeds(std::string_view s) {
  while (!s.empty() && s.front() == '\n') s.remove_prefix(1);
  return s;
}

// Whether the last value of `yaml` is a block scalar that keeps its final
// line breaks ("|+", ">2+"): then the blank lines at the end are its text.
bool ends_in_kept_block(std::string_view yaml) {
  auto lines = split_lines(yaml);
  std::optional<std::size_t> last;
  walk(lines, [&](std::size_t i, std::optional<std::string_view> k) {
    if (k) last = i;
  });
  if (!last || value_continuation(lines[*last]) != ValueContinuation::BlockScalar) return false;
  std::string_view header = text::trim_white_space(raw_value(lines[*last]));
  header = header.substr(0, header.find('#'));
  return header.find('+') != std::string_view::npos;
}

// "---\n{yaml}\n---\n" and, with a blank line when asked, the body; `yaml`
// comes without the line break of its last line.
std::string layout(std::string_view yaml, std::string_view body, bool blank_line) {
  std::string out;
  yaml = ends_in_kept_block(yaml) ? trim_leading_line_feeds(yaml) : trim_line_feeds(yaml);
  body = trim_leading_line_feeds(body);
  out.reserve(yaml.size() + body.size() + 10);
  out += "---\n";
  out += yaml;
  out += "\n---\n";
  if (blank_line) out += '\n';
  out += body;
  return out;
}

std::string join_kept(const std::vector<std::string_view>& lines, const std::vector<bool>& drop,
                      const std::vector<std::string>* replaced = nullptr) {
  std::string out;
  bool first = true;
  for (std::size_t i = 0; i < lines.size(); ++i) {
    if (drop[i]) continue;
    if (!first) out += '\n';
    first = false;
    if (replaced && !(*replaced)[i].empty()) {
      out += (*replaced)[i];
    } else {
      out += lines[i];
    }
  }
  return out;
}

int hex_digit(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

// What a one-character escape stands for; empty when it is none.
std::string_view escaped(char e) {
  using namespace std::string_view_literals;
  switch (e) {
    case '0':
      return "\0"sv;
    case 'a':
      return "\a";
    case 'b':
      return "\b";
    case 't':
    case '\t':
      return "\t";
    case 'n':
      return "\n";
    case 'v':
      return "\v";
    case 'f':
      return "\f";
    case 'r':
      return "\r";
    case 'e':
      return "\x1B";
    case ' ':
      return " ";
    case '"':
      return "\"";
    case '/':
      return "/";
    case '\\':
      return "\\";
    case 'N':
      return "\xC2\x85";
    case '_':
      return "\xC2\xA0";
    case 'L':
      return "\xE2\x80\xA8";
    case 'P':
      return "\xE2\x80\xA9";
    default:
      return {};
  }
}

// The text between the quotes of a double-quoted scalar on one line, with
// YAML's escapes undone; an unknown or cut-off escape stays as written.
std::string undo_escapes(std::string_view inner) {
  std::string out;
  out.reserve(inner.size());
  for (std::size_t i = 0; i < inner.size(); ++i) {
    char c = inner[i];
    if (c != '\\' || i + 1 == inner.size()) {
      out += c;
      continue;
    }
    char e = inner[i + 1];
    if (std::string_view one = escaped(e); !one.empty()) {
      out += one;
      ++i;
      continue;
    }
    std::size_t width = e == 'x' ? 2 : e == 'u' ? 4 : e == 'U' ? 8 : 0;
    bool ok = width > 0 && i + 2 + width <= inner.size();
    char32_t cp = 0;
    for (std::size_t k = 0; ok && k < width; ++k) {
      int d = hex_digit(inner[i + 2 + k]);
      ok = d >= 0;
      cp = cp * 16 + static_cast<char32_t>(d);
    }
    if (ok && cp <= 0x10FFFF && !(cp >= 0xD800 && cp <= 0xDFFF)) {
      text::append_utf8(out, cp);
      i += 1 + width;
      continue;
    }
    out += c;  // kept as written
  }
  return out;
}

}  // namespace

std::optional<FrontmatterSplit> split_frontmatter(std::string_view text) {
  auto v = split_views(text);
  if (!v) return std::nullopt;
  return FrontmatterSplit{std::string(v->yaml), std::string(v->body)};
}

std::optional<std::string_view> frontmatter_line_key(std::string_view line) {
  std::size_t colon = line.find(':');
  if (colon == 0 || colon == std::string_view::npos) return std::nullopt;
  std::size_t i = 0;
  while (i < colon) {
    char c = line[i];
    if (c == '-' || c == '_' || (c >= '0' && c <= '9') || (c >= 'a' && c <= 'z') ||
        (c >= 'A' && c <= 'Z')) {
      ++i;
      continue;
    }
    if (static_cast<unsigned char>(c) < 0x80) return std::nullopt;
    std::size_t next = i;
    char32_t cp = text::decode_utf8(line, next);
    if (next > colon || !text::is_letter_or_digit(cp)) return std::nullopt;
    i = next;
  }
  return line.substr(0, colon);
}

ValueContinuation value_continuation(std::string_view key_line) {
  std::string_view value = text::trim_white_space(raw_value(key_line));
  if (value.starts_with('>') || value.starts_with('|')) return ValueContinuation::BlockScalar;
  if (value.starts_with('"') && !has_closing_quote(value.substr(1))) {
    return ValueContinuation::OpenQuote;
  }
  return ValueContinuation::Plain;
}

std::optional<std::string> frontmatter_field(std::string_view text, std::string_view key) {
  auto v = split_views(text);
  if (!v) return std::nullopt;
  auto lines = split_lines(v->yaml);
  std::optional<std::string_view> found;
  walk(lines, [&](std::size_t i, std::optional<std::string_view> k) {
    if (!found && k == key) found = text::trim_white_space(raw_value(lines[i]));
  });
  if (!found) return std::nullopt;
  std::string_view value = *found;
  std::string out;
  if (value.size() >= 2 && value.front() == '\'' && value.back() == '\'') {
    out = value.substr(1, value.size() - 2);
  } else if (value.size() >= 2 && value.front() == '"' && value.back() == '"') {
    out = undo_escapes(value.substr(1, value.size() - 2));
  } else {
    out = value;
  }
  if (out.empty()) return std::nullopt;
  return out;
}

std::vector<std::string> frontmatter_keys(std::string_view text) {
  std::vector<std::string> keys;
  auto v = split_views(text);
  if (!v) return keys;
  auto lines = split_lines(v->yaml);
  walk(lines, [&](std::size_t, std::optional<std::string_view> k) {
    if (k) keys.emplace_back(*k);
  });
  return keys;
}

std::optional<std::string> set_frontmatter_fields(
    std::string_view text, const std::vector<std::pair<std::string, std::string>>& fields) {
  auto v = split_views(text);
  if (!v) return std::nullopt;
  auto lines = split_lines(v->yaml);
  // The first key line of each key, with where its value ends.
  std::vector<std::pair<std::string_view, std::size_t>> first;
  walk(lines, [&](std::size_t i, std::optional<std::string_view> k) {
    if (!k) return;
    for (const auto& f : first) {
      if (f.first == *k) return;
    }
    first.emplace_back(*k, i);
  });
  std::vector<bool> drop(lines.size(), false);
  std::vector<std::string> replaced(lines.size());
  std::vector<std::pair<std::string_view, std::string>> appended;
  for (const auto& field : fields) {
    const std::string& key = field.first;  // a plain name, so lambdas may use it
    std::string line = key + ": " + field.second;
    auto hit =
        std::find_if(first.begin(), first.end(), [&](const auto& f) { return f.first == key; });
    if (hit != first.end()) {
      std::size_t i = hit->second;
      replaced[i] = std::move(line);
      for (std::size_t j = i + 1; j < value_end(lines, i); ++j) drop[j] = true;
      continue;
    }
    // A key set twice in one call is appended once, with its last value.
    auto again = std::find_if(appended.begin(), appended.end(),
                              [&](const auto& a) { return a.first == key; });
    if (again != appended.end()) {
      again->second = std::move(line);
    } else {
      appended.emplace_back(key, std::move(line));
    }
  }
  std::string yaml = join_kept(lines, drop, &replaced);
  for (const auto& a : appended) {
    if (!yaml.empty()) yaml += '\n';
    yaml += a.second;
  }
  return layout(yaml, v->body, false);
}

std::optional<std::string> remove_frontmatter_fields(std::string_view text,
                                                     const std::vector<std::string>& keys) {
  auto v = split_views(text);
  if (!v) return std::nullopt;
  auto lines = split_lines(v->yaml);
  std::vector<bool> drop(lines.size(), false);
  walk(lines, [&](std::size_t i, std::optional<std::string_view>) {
    std::string_view line = lines[i];
    for (const auto& key : keys) {
      if (line.size() > key.size() && line.starts_with(key) && line[key.size()] == ':') {
        for (std::size_t j = i; j < value_end(lines, i); ++j) drop[j] = true;
        return;
      }
    }
  });
  return layout(join_kept(lines, drop), v->body, true);
}

std::optional<std::string> normalize_frontmatter_note(std::string_view text) {
  auto v = split_views(text);
  if (!v) return std::nullopt;
  // layout() adds the line break before the closing line itself.
  std::string_view yaml = v->yaml;
  if (yaml.ends_with('\n')) yaml.remove_suffix(1);
  return layout(yaml, v->body, true);
}

std::string yaml_quote(std::string_view value) {
  return serial::yaml_double_quoted(value, false);
}

std::string yaml_unquote(std::string_view scalar) {
  std::string_view s = text::trim_white_space(scalar);
  if (s.size() < 2 || s.front() != '"' || s.back() != '"') return std::string(s);
  return undo_escapes(s.substr(1, s.size() - 2));
}

}  // namespace tessaly::decisions::frontmatter
