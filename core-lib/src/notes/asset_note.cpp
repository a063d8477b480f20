#include "core-lib/src/notes/asset_note.h"

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <memory>
#include <system_error>

#include "core/src/error.h"
#include "core/src/files/atomic_write.h"
#include "core/src/quote.h"
#include "core/src/serial/yaml.h"
#include "core/src/serial/yaml_layout.h"
#include "core/src/text/line_ends.h"
#include "core/src/text/white_space.h"
#include "decisions/src/frontmatter/split_patterns.h"

namespace tessaly::notes {
namespace {

namespace split = decisions::frontmatter;
using models::asset::AssetFrontmatter;
using Extra = std::vector<std::pair<std::string, serial::YamlValue>>;

constexpr const char* kNoFrontmatter = "No frontmatter found in markdown";

// The front matter as YAML text. The split leaves out the line break before
// the closing line, and it belongs to the last value: a block kept with "|+"
// would lose one of its final line breaks on every read without it.
std::string yaml_text(std::string_view frontmatter) {
  std::string out;
  out.reserve(frontmatter.size() + 1);
  out += frontmatter;
  out += '\n';
  return out;
}

bool is_record_field(std::string_view key) {
  static const std::vector<std::string_view> keys = [] {
    std::vector<std::string_view> v;
    for (const auto& f : serial::schema_of<AssetFrontmatter>().fields()) v.push_back(f.key);
    std::sort(v.begin(), v.end());
    return v;
  }();
  return std::binary_search(keys.begin(), keys.end(), key);
}

// The keys of an existing block that the record does not hold, as the block
// stands now; none when the block is not a YAML mapping.
std::optional<Extra> unknown_keys_of(std::string_view yaml) {
  try {
    auto value = serial::read_yaml<serial::YamlValue>(yaml);
    if (!value.is_mapping()) return std::nullopt;
    Extra out;
    for (auto& [key, v] : value.entries()) {
      if (!is_record_field(key)) out.emplace_back(key, std::move(v));
    }
    return out;
  } catch (const std::exception&) {
    return std::nullopt;
  }
}

// The YAML of `record` written over the block `old_frontmatter`. The engine
// never edits keys it does not know, so the old block's own are the truest
// copy: a key a person added or changed since the record was read survives,
// in the lines the person wrote. The block keeps its order, comments and
// blank lines; only the record's own entries are written anew.
std::string yaml_over(const AssetFrontmatter& record, std::string_view old_frontmatter) {
  const std::string old_yaml = yaml_text(old_frontmatter);
  auto kept = unknown_keys_of(old_yaml);
  if (!kept) return models::asset::asset_frontmatter_to_yaml(record);
  AssetFrontmatter merged = record;
  merged.extra = std::move(*kept);
  return serial::keep_yaml_layout(old_yaml, models::asset::asset_frontmatter_to_yaml(merged));
}

std::string lay_out(std::string_view yaml, std::string_view body) {
  std::string_view trimmed = text::trim_white_space(body);
  std::string out;
  out.reserve(yaml.size() + trimmed.size() + 16);
  out += "---\n";
  out += yaml;
  out += "---\n";
  if (!trimmed.empty()) {
    out += '\n';
    out += trimmed;
    out += '\n';
  }
  return out;
}

// A note's block and body for a rewrite. The body pattern closes the block
// only at a line that is exactly "---"; the record reader closes it at any
// line that starts with three dashes ("-----", "--- end"). Where the two
// differ, the body pattern would take body text up to a later "---" line
// into the block and the rewrite would drop it, so the block the record was
// read from wins and every byte after its closing dashes is kept as it is.
struct RewriteParts {
  std::string_view yaml;
  std::string_view body;
  bool verbatim = false;  // `body` follows the closing dashes, untrimmed

  std::string lay_out(std::string_view new_yaml) const {
    if (!verbatim) return notes::lay_out(new_yaml, body);
    std::string out = "---\n";
    out += new_yaml;
    out += "---";
    out += body;
    return out;
  }
};

RewriteParts split_for_rewrite(std::string_view text) {
  const std::string_view note = text::strip_bom(text);
  const auto record_yaml = split::match_frontmatter(note);
  if (!record_yaml) throw Error(kNoFrontmatter);
  const auto m = split::match_frontmatter_body(note);
  if (m && m->frontmatter.size() == record_yaml->size()) return {m->frontmatter, m->body};
  std::size_t after =
      static_cast<std::size_t>(record_yaml->data() - note.data()) + record_yaml->size();
  if (note[after] == '\r') ++after;
  after += 1 + 3;  // the line feed and the closing dashes
  return {*record_yaml, note.substr(after), true};
}

}  // namespace

AssetFrontmatter parse_asset_frontmatter(std::string_view text) {
  auto yaml = split::match_frontmatter(text::strip_bom(text));
  if (!yaml) throw Error(kNoFrontmatter);
  try {
    return models::asset::asset_frontmatter_from_yaml(yaml_text(*yaml));
  } catch (const std::exception& e) {
    throw Error("Failed to parse YAML frontmatter", e);
  }
}

NoteParts extract_frontmatter(std::string_view text) {
  auto m = split::match_frontmatter_body(text::strip_bom(text));
  if (!m) throw Error(kNoFrontmatter);
  return NoteParts{std::string(m->frontmatter), std::string(m->body)};
}

std::string render_frontmatter_note(const AssetFrontmatter& record, std::string_view body) {
  return lay_out(models::asset::asset_frontmatter_to_yaml(record), body);
}

std::string replace_note_frontmatter(std::string_view text, const AssetFrontmatter& record) {
  const auto parts = split_for_rewrite(text);
  return parts.lay_out(yaml_over(record, parts.yaml));
}

std::string replace_note_yaml(std::string_view text, std::string_view yaml) {
  const auto parts = split_for_rewrite(text);
  return parts.lay_out(serial::keep_yaml_layout(yaml_text(parts.yaml), yaml));
}

void rewrite_frontmatter_in_place(const std::filesystem::path& path,
                                  const AssetFrontmatter& record) {
  const std::string text = read_note_file(path);
  // The block as the record reader sees it, so what is replaced is exactly
  // what was read.
  const std::string_view note = text::strip_bom(text);
  auto old_yaml = split::match_frontmatter(note);
  if (!old_yaml) throw Error("Invalid markdown format");
  std::size_t after = static_cast<std::size_t>(old_yaml->data() - note.data()) + old_yaml->size();
  if (note[after] == '\r') ++after;
  after += 1 + 3;  // the line feed and the closing dashes

  std::string out = "---\n";
  out += yaml_over(record, *old_yaml);
  out += "---";
  out += note.substr(after);
  files::write_file_atomic(path, out);
}

FrontmatterValue read_frontmatter_value(std::string_view text) {
  FrontmatterValue out{serial::YamlValue::mapping(), std::string()};
  auto m = split::match_frontmatter_body(text::strip_bom(text));
  if (!m) {
    out.body = std::string(text);
    return out;
  }
  out.body = std::string(m->body);
  try {
    auto value = serial::read_yaml<serial::YamlValue>(yaml_text(m->frontmatter));
    if (value.is_mapping()) out.mapping = std::move(value);
  } catch (const std::exception&) {
    // A block that is not YAML reads as one without keys.
  }
  return out;
}

std::optional<std::string> frontmatter_string_field(const serial::YamlValue& mapping,
                                                    std::string_view key) {
  const serial::YamlValue* value = mapping.find(key);
  if (!value) return std::nullopt;
  auto text = value->as_string();
  if (!text) return std::nullopt;
  std::string_view trimmed = text::trim_white_space(*text);
  if (trimmed.empty()) return std::nullopt;
  return std::string(trimmed);
}

std::string read_note_file(const std::filesystem::path& path) {
  auto fail = [&](int err) {
    return Error("Failed to read " + quoted_form(path),
                 std::system_error(err, std::generic_category()));
  };
  std::unique_ptr<std::FILE, int (*)(std::FILE*)> f(std::fopen(path.c_str(), "rb"), &std::fclose);
  if (!f) throw fail(errno);
  std::string out;
  char buf[1 << 16];
  std::size_t n;
  while ((n = std::fread(buf, 1, sizeof buf, f.get())) > 0) out.append(buf, n);
  if (std::ferror(f.get())) throw fail(errno);
  return out;
}

}  // namespace tessaly::notes
