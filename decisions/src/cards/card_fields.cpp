#include "decisions/src/cards/card_fields.h"

#include <algorithm>
#include <exception>

#include "core/src/serial/yaml.h"
#include "core/src/text/line_ends.h"
#include "core/src/text/white_space.h"
#include "decisions/src/cards/card_text.h"
#include "decisions/src/frontmatter/fields.h"
#include "decisions/src/frontmatter/split_patterns.h"

namespace tessaly::decisions::cards {
namespace {

using frontmatter::ValueContinuation;

// Whether `line` closes a double-quoted text left open on an earlier line:
// put after an opening quote, it leaves none open (as the editors tell it).
bool closes_quote(std::string_view line) {
  return frontmatter::value_continuation("v: \"" + std::string(line)) !=
         ValueContinuation::OpenQuote;
}

bool is_dash_item(std::string_view line) {
  return line == "-" || line.starts_with("- ") || line.starts_with("-\t");
}

bool is_blank(std::string_view line) {
  return text::is_blank(line);
}

// One past the last line of the value of the key line at `i`. A double
// quote left open runs to the line that closes it; an unclosed one owns its
// key line only (what follows is anyone's guess). Any other value goes on
// over indented and blank lines, and a plain one over dashed list lines too;
// blank lines at its end belong to the spacing, not to the value.
std::size_t value_end(const std::vector<std::string_view>& lines, std::size_t i,
                      ValueContinuation how) {
  if (how == ValueContinuation::OpenQuote) {
    for (std::size_t j = i + 1; j < lines.size(); ++j) {
      if (closes_quote(lines[j])) return j + 1;
    }
    return i + 1;
  }
  std::size_t j = i + 1;
  while (j < lines.size() && (is_blank(lines[j]) || text::starts_with_white_space(lines[j]) ||
                              (how == ValueContinuation::Plain && is_dash_item(lines[j])))) {
    ++j;
  }
  while (j > i + 1 && is_blank(lines[j - 1])) --j;
  return j;
}

bool quote_left_open(const std::vector<std::string_view>& lines, const CardEntry& e) {
  return frontmatter::value_continuation(lines[e.first_line]) == ValueContinuation::OpenQuote &&
         (e.end_line == e.first_line + 1);
}

std::string_view after_colon(std::string_view key_line) {
  return key_line.substr(key_line.find(':') + 1);
}

}  // namespace

std::optional<CardBlock> read_card_block(std::string_view card) {
  card = text::strip_bom(card);
  auto split = frontmatter::split_frontmatter(card);
  if (!split) return std::nullopt;
  // Views into `card` at the split's places: the block follows the opening
  // dashes (and their line feed), the body ends the text.
  const std::size_t start = card.size() > 3 && card[3] == '\n' ? 4 : 3;
  CardBlock block;
  block.lines = text::split_lines(card.substr(start, split->yaml.size()));
  block.body = card.substr(card.size() - split->body.size());
  const auto& lines = block.lines;
  for (std::size_t i = 0; i < lines.size();) {
    auto key = frontmatter::frontmatter_line_key(lines[i]);
    if (!key) {
      ++i;
      continue;
    }
    CardEntry entry{*key, i, value_end(lines, i, frontmatter::value_continuation(lines[i]))};
    block.entries.push_back(entry);
    // Past an unclosed quote no line can be told to be a key.
    if (quote_left_open(lines, entry)) break;
    i = entry.end_line;
  }
  return block;
}

std::optional<std::string> card_entry_value(const CardBlock& block, const CardEntry& entry) {
  const auto& lines = block.lines;
  const std::string_view raw = after_colon(lines[entry.first_line]);
  // The entry alone, under a key of our own (so "key:value" reads as a key
  // too, as the editors take it). Lines that go on a double-quoted text are
  // indented: YAML drops their leading blanks anyway, and wants them there.
  const bool quoted =
      frontmatter::value_continuation(lines[entry.first_line]) == ValueContinuation::OpenQuote;
  std::string yaml = "v: ";
  yaml += raw;
  for (std::size_t j = entry.first_line + 1; j < entry.end_line; ++j) {
    yaml += '\n';
    if (quoted) yaml += ' ';
    yaml += lines[j];
  }
  yaml += '\n';
  std::string text;
  try {
    auto value = serial::read_yaml<serial::YamlValue>(yaml);
    const serial::YamlValue* v = value.find("v");
    if (!v || !v->is_scalar() || v->is_null()) return std::nullopt;
    text = v->scalar();
  } catch (const std::exception&) {
    text = text::trim_white_space(raw);
  }
  if (text.empty()) return std::nullopt;
  return text;
}

std::optional<std::string> card_field(const CardBlock& block, std::string_view key) {
  auto it = std::find_if(block.entries.begin(), block.entries.end(),
                         [&](const CardEntry& e) { return e.key == key; });
  if (it == block.entries.end()) return std::nullopt;
  return card_entry_value(block, *it);
}

std::optional<std::string> card_field(std::string_view card, std::string_view key) {
  auto block = read_card_block(card);
  if (!block) return std::nullopt;
  return card_field(*block, key);
}

std::optional<std::string> card_status(std::string_view card) {
  auto status = card_field(card, "status");
  if (!status) return std::nullopt;
  std::string_view trimmed = text::trim_white_space(*status);
  if (trimmed.empty()) return std::nullopt;
  return std::string(trimmed);
}

bool is_answered_card(std::string_view card) {
  return card_status(card) == "answered";
}

std::vector<CardEntry> spoken_answer_entries(const CardBlock& block) {
  std::vector<CardEntry> out;
  for (const auto& e : block.entries) {
    bool owned = e.key == "answer_recording" || e.key == "answer_recording_seconds";
    if (e.key == "answer_pending") {
      auto value = card_entry_value(block, e);
      owned = value == "spoken" || value == "recording_unreadable";
    }
    if (owned) out.push_back(e);
  }
  return out;
}

}  // namespace tessaly::decisions::cards
