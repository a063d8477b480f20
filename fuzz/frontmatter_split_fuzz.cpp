// Fuzzes the front-matter split patterns against the regular expressions
// they stand for and for splitting their own parts put back together the
// same way, and the line-based field helpers for crashes, for keeping the
// note splittable after a rewrite and for a second rewrite changing nothing.
#include <re2/re2.h>

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "core/src/serial/yaml.h"
#include "decisions/src/frontmatter/fields.h"
#include "decisions/src/frontmatter/split_patterns.h"

namespace fm = tessaly::decisions::frontmatter;

namespace {

const RE2& compiled(std::string_view pattern) {
  RE2::Options o;
  o.set_encoding(RE2::Options::EncodingLatin1);
  o.set_max_mem(64 << 20);
  static const RE2 record(fm::kFrontmatterPattern, o);
  static const RE2 note(fm::kFrontmatterBodyPattern, o);
  return pattern == fm::kFrontmatterPattern ? record : note;
}

void check(bool ok) {
  if (!ok) std::abort();
}

// Whether the line helpers see the same top-level keys as a YAML reader.
bool same_keys(std::string_view note, const std::string& yaml) {
  try {
    auto v = tessaly::serial::read_yaml<tessaly::serial::YamlValue>(yaml);
    if (!v.is_mapping()) return false;
    std::vector<std::string> keys;
    for (const auto& e : v.entries()) keys.push_back(e.first);
    return keys == fm::frontmatter_keys(note);
  } catch (const tessaly::serial::SerialError&) {
    return false;
  }
}

bool reads_as_mapping(const std::string& yaml) {
  try {
    return tessaly::serial::read_yaml<tessaly::serial::YamlValue>(yaml).is_mapping();
  } catch (const tessaly::serial::SerialError&) {
    return false;
  }
}

// Whether the block is one the line helpers understand: its first line with
// content is a key line (they only know top-level keys in the first column),
// and its lines end in LF (YAML also breaks lines at a lone CR, U+0085,
// U+2028 and U+2029, which they take for text).
bool line_helpers_apply(std::string_view yaml) {
  for (std::size_t i = 0; i < yaml.size(); ++i) {
    if (yaml[i] == '\r' && (i + 1 == yaml.size() || yaml[i + 1] != '\n')) return false;
  }
  for (std::string_view brk : {"\xC2\x85", "\xE2\x80\xA8", "\xE2\x80\xA9"}) {
    if (yaml.find(brk) != std::string_view::npos) return false;
  }
  std::size_t pos = 0;
  while (pos < yaml.size()) {
    std::size_t end = yaml.find('\n', pos);
    std::string_view line = yaml.substr(pos, end == std::string_view::npos ? yaml.npos : end - pos);
    if (line.find_first_not_of(" \t\r") != std::string_view::npos && !line.starts_with('#')) {
      return fm::frontmatter_line_key(line).has_value();
    }
    if (end == std::string_view::npos) break;
    pos = end + 1;
  }
  return true;
}

// A mapping, or nothing left but blanks and comments.
bool mapping_or_empty(const std::string& yaml) {
  try {
    auto v = tessaly::serial::read_yaml<tessaly::serial::YamlValue>(yaml);
    return v.is_mapping() || v.is_null();
  } catch (const tessaly::serial::SerialError& e) {
    return e.bare_message() == "EOF while parsing a value";
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  std::string_view text(reinterpret_cast<const char*>(data), size);

  // The hand matcher means exactly what the patterns mean.
  re2::StringPiece g1, g2;
  auto record = fm::match_frontmatter(text);
  bool re_record = RE2::PartialMatch(text, compiled(fm::kFrontmatterPattern), &g1);
  check(record.has_value() == re_record);
  if (record) check(*record == std::string_view(g1.data(), g1.size()));
  auto note = fm::match_frontmatter_body(text);
  bool re_note = RE2::PartialMatch(text, compiled(fm::kFrontmatterBodyPattern), &g1, &g2);
  check(note.has_value() == re_note);
  if (note) {
    check(note->frontmatter == std::string_view(g1.data(), g1.size()));
    check(note->body == std::string_view(g2.data(), g2.size()));
  }

  // Round trip: the parts put back together in the plainest layout split
  // into the same parts again.
  if (record) {
    std::string rebuilt = "---\n" + std::string(*record) + "\n---";
    check(fm::match_frontmatter(rebuilt) == std::optional<std::string_view>(*record));
  }
  if (note) {
    std::string rebuilt = "---\n" + std::string(note->frontmatter) + "\n---\n";
    rebuilt += note->body;
    auto again = fm::match_frontmatter_body(rebuilt);
    check(again.has_value());
    check(again->frontmatter == note->frontmatter && again->body == note->body);
  }

  // The line helpers: no crash, and a rewritten note still has its block.
  // When the block is a YAML mapping whose keys the helpers see, it stays
  // one, and a field set reads back.
  auto split = fm::split_frontmatter(text);
  bool mapping = split && line_helpers_apply(split->yaml) && same_keys(text, split->yaml);
  (void)fm::frontmatter_field(text, "status");
  (void)fm::frontmatter_field(text, "a");
  std::string value(text.substr(0, 64));
  auto set = fm::set_frontmatter_fields(text, {{"status", fm::yaml_quote(value)}, {"a", "b"}});
  check(set.has_value() == split.has_value());
  if (set) {
    auto again = fm::split_frontmatter(*set);
    check(again.has_value());
    if (mapping) {
      check(fm::frontmatter_field(*set, "a") == "b");
      check(reads_as_mapping(again->yaml));
      // Setting the same fields again changes nothing.
      check(fm::set_frontmatter_fields(*set, {{"status", fm::yaml_quote(value)}, {"a", "b"}}) ==
            set);
    }
  }
  auto removed = fm::remove_frontmatter_fields(text, {"status", "a"});
  check(removed.has_value() == split.has_value());
  if (removed) {
    auto again = fm::split_frontmatter(*removed);
    check(again.has_value());
    check(fm::normalize_frontmatter_note(*removed) == *removed);
    // Removing them again changes nothing.
    check(fm::remove_frontmatter_fields(*removed, {"status", "a"}) == removed);
    if (mapping) check(mapping_or_empty(again->yaml));
  }
  (void)fm::yaml_unquote(text);
  return 0;
}
