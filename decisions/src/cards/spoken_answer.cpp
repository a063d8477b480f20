#include "decisions/src/cards/spoken_answer.h"

#include <limits>

#include "core/src/text/letter_case.h"
#include "core/src/text/line_ends.h"
#include "core/src/text/white_space.h"
#include "decisions/src/cards/answer_attachment.h"
#include "decisions/src/cards/card_fields.h"
#include "decisions/src/cards/card_text.h"
#include "decisions/src/cards/setup_card.h"
#include "decisions/src/frontmatter/fields.h"
#include "decisions/src/frontmatter/split_patterns.h"

namespace tessaly::decisions::cards {
namespace {

using text::trim_white_space;

bool is_blank(std::string_view s) {
  return trim_white_space(s).empty();
}

std::string layout_keep_body(std::string_view yaml, std::string_view body) {
  std::string out = "---\n";
  out += trim_line_feeds(yaml);
  out += "\n---\n";
  out += body;
  return out;
}

}  // namespace

std::optional<std::string> set_card_fields_keep_body(std::string_view card,
                                                     const FieldPairs& fields) {
  card = text::strip_bom(card);
  auto split = frontmatter::split_frontmatter(card);
  if (!split) return std::nullopt;
  auto set = frontmatter::set_frontmatter_fields(card, fields);
  if (!set) return std::nullopt;
  auto resplit = frontmatter::split_frontmatter(*set);
  if (!resplit) return std::nullopt;
  return layout_keep_body(resplit->yaml, split->body);
}

std::optional<std::string> clear_spoken_answer_keys(std::string_view card) {
  auto block = read_card_block(card);
  if (!block) return std::nullopt;
  // Whole entries go, the lines of their values with them; a line inside
  // another key's value is never looked at, whatever it reads like.
  std::vector<bool> drop(block->lines.size(), false);
  for (const auto& e : spoken_answer_entries(*block)) {
    std::fill(drop.begin() + e.first_line, drop.begin() + e.end_line, true);
  }
  std::string kept;
  bool first = true;
  for (std::size_t i = 0; i < block->lines.size(); ++i) {
    if (drop[i]) continue;
    if (!first) kept += '\n';
    first = false;
    kept += block->lines[i];
  }
  return layout_keep_body(kept, block->body);
}

std::optional<std::string> mark_answer_spoken(std::string_view card, std::string_view recording,
                                              std::uint32_t seconds) {
  if (!is_open_card(card)) return std::nullopt;
  auto cleared = clear_spoken_answer_keys(card);
  if (!cleared) return std::nullopt;
  return set_card_fields_keep_body(*cleared,
                                   {{"answer_pending", "spoken"},
                                    {"answer_recording", frontmatter::yaml_quote(recording)},
                                    {"answer_recording_seconds", std::to_string(seconds)}});
}

std::optional<std::string> mark_recording_unreadable(std::string_view card) {
  auto cleared = clear_spoken_answer_keys(card);
  if (!cleared) return std::nullopt;
  if (!is_open_card(*cleared)) return cleared;
  return set_card_fields_keep_body(*cleared, {{"answer_pending", "recording_unreadable"}});
}

bool is_recording_unreadable(std::string_view card) {
  return is_open_card(card) && card_field(card, "answer_pending") == "recording_unreadable";
}

std::optional<SpokenAnswerState> question_card_answer_state(std::string_view card) {
  auto block = read_card_block(card);
  if (!block || !is_open_card(card) || card_field(*block, "answer_pending") != "spoken") {
    return std::nullopt;
  }
  auto recording = card_field(*block, "answer_recording");
  if (!recording) return std::nullopt;
  auto seconds = card_field(*block, "answer_recording_seconds");
  return SpokenAnswerState{*recording, seconds ? parse_card_number(*seconds).value_or(0) : 0};
}

std::optional<std::uint32_t> parse_card_number(std::string_view text) {
  text = trim_white_space(text);
  if (text.starts_with('+')) text.remove_prefix(1);
  if (text.empty()) return std::nullopt;
  std::uint64_t value = 0;
  for (char c : text) {
    if (c < '0' || c > '9') return std::nullopt;
    value = value * 10 + static_cast<std::uint64_t>(c - '0');
    if (value > std::numeric_limits<std::uint32_t>::max()) return std::nullopt;
  }
  return static_cast<std::uint32_t>(value);
}

std::optional<std::string> compose_card_answer(std::optional<std::string_view> first,
                                               std::optional<std::string_view> second,
                                               const std::vector<std::string>& attachments,
                                               const i18n::Locale& locale) {
  std::string merged = merge_answers(first, second.value_or(""));
  std::string answer = answer_with_attachments(merged, attachments, locale);
  std::string_view trimmed = trim_white_space(answer);
  if (trimmed.empty()) return std::nullopt;
  return std::string(trimmed);
}

std::optional<std::string> spoken_destination_gap(const SpokenDestination& destination) {
  struct Gap {
    std::optional<std::string> operator()(const spoken::Card& d) const {
      return is_blank(d.slug) ? std::optional<std::string>("no card") : std::nullopt;
    }
    std::optional<std::string> operator()(const spoken::CardWithReasons& d) const {
      if (is_blank(d.slug)) return "no card";
      if (d.reasons.empty()) return "no reason picked";
      return std::nullopt;
    }
    std::optional<std::string> operator()(const spoken::Map& d) const {
      return is_blank(d.first) || is_blank(d.second) ? std::optional<std::string>("no map")
                                                     : std::nullopt;
    }
    std::optional<std::string> operator()(const spoken::Studio& d) const {
      return is_blank(d.name) ? std::optional<std::string>("no studio") : std::nullopt;
    }
    std::optional<std::string> operator()(const spoken::Period& d) const {
      return is_blank(d.first) || is_blank(d.second) ? std::optional<std::string>("no period")
                                                     : std::nullopt;
    }
    std::optional<std::string> operator()(const spoken::Other& d) const {
      return is_blank(d.text) ? std::optional<std::string>("no card") : std::nullopt;
    }
  };
  return std::visit(Gap{}, destination);
}

std::optional<std::string> card_running_label(std::optional<std::string_view> status) {
  std::string lower = text::unicode_lower(status.value_or(""));
  if (lower == "sent" || lower == "done" || lower == "filed" || lower == "review") {
    return std::nullopt;
  }
  return "running";
}

}  // namespace tessaly::decisions::cards
