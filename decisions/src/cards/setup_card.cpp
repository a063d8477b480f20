#include "decisions/src/cards/setup_card.h"

#include "core/src/text/letter_case.h"
#include "core/src/text/line_ends.h"
#include "core/src/text/white_space.h"
#include "decisions/src/cards/card_fields.h"
#include "decisions/src/cards/card_text.h"
#include "decisions/src/frontmatter/fields.h"
#include "decisions/src/frontmatter/split_patterns.h"

namespace tessaly::decisions::cards {
namespace {

using text::trim_white_space;

struct Heading {
  std::size_t line_start;
  std::size_t line_end;  // at its line feed, or the end of the note
};

// The last "## Answer" heading line of the note, in any letter case, with
// nothing but white space after it. Reading and rewriting both use this one
// match, so a second spoken answer lands under the heading the first was read
// from.
std::optional<Heading> last_answer_heading(std::string_view note) {
  std::optional<Heading> found;
  std::size_t pos = 0;
  while (pos <= note.size()) {
    std::size_t nl = note.find('\n', pos);
    std::size_t end = nl == std::string_view::npos ? note.size() : nl;
    std::string_view line = note.substr(pos, end - pos);
    if (line.size() >= 9 && text::equals_ascii_nocase(line.substr(0, 9), "## answer") &&
        text::trim_white_space_end(line.substr(9)).empty()) {
      found = Heading{pos, end};
    }
    if (nl == std::string_view::npos) break;
    pos = nl + 1;
  }
  return found;
}

std::optional<std::string> set_fields_normalized(
    std::string_view card, const std::vector<std::pair<std::string, std::string>>& fields) {
  auto set = frontmatter::set_frontmatter_fields(card, fields);
  if (!set) return std::nullopt;
  return frontmatter::normalize_frontmatter_note(*set);
}

}  // namespace

std::optional<std::string> setup_answer_clip(std::string_view card) {
  return card_field(card, "answer_clip");
}

std::optional<std::string> link_answer_clip(std::string_view card, std::string_view recording) {
  std::vector<std::pair<std::string, std::string>> fields{
      {"answer_clip", frontmatter::yaml_quote(recording)}};
  if (is_open_card(card)) fields.emplace_back("answer_pending", "spoken");
  return set_fields_normalized(text::strip_bom(card), fields);
}

std::optional<std::string> unlink_answer_clip(std::string_view card) {
  return frontmatter::remove_frontmatter_fields(text::strip_bom(card),
                                                {"answer_clip", "answer_pending"});
}

std::optional<std::string> answer_setup_card(std::string_view card, std::string_view words,
                                             std::string_view answered_at) {
  std::string_view said = trim_white_space(words);
  if (said.empty()) return std::nullopt;
  auto unlinked = unlink_answer_clip(card);
  if (!unlinked) return std::nullopt;
  auto note = set_fields_normalized(*unlinked, {{"answered_via", "recording"}});
  if (!note) return std::nullopt;

  if (is_answered_card(*note)) {
    auto earlier = setup_card_answer_text(*note);
    std::string combined =
        merge_answers(earlier ? std::optional<std::string_view>(*earlier) : std::nullopt, said);
    if (auto heading = last_answer_heading(*note)) {
      return note->substr(0, heading->line_end) + "\n\n" + combined + "\n";
    }
    // An answered card that lost its heading still keeps the new words.
    std::string out(text::trim_white_space_end(*note));
    return out + "\n\n## Answer\n\n" + combined + "\n";
  }

  auto without_note = frontmatter::remove_frontmatter_fields(*note, {"note"});
  if (!without_note) return std::nullopt;
  auto answered =
      set_fields_normalized(*without_note, {{"status", "answered"},
                                            {"answered_at", card_field_value(answered_at)},
                                            {"answered_by", "user"}});
  if (!answered) return std::nullopt;
  std::string out(text::trim_white_space_end(*answered));
  out += "\n\n## Answer\n\n";
  out += said;
  out += '\n';
  return out;
}

std::optional<std::string> setup_card_answer_text(std::string_view card) {
  if (!is_answered_card(card)) return std::nullopt;
  auto heading = last_answer_heading(card);
  if (!heading || heading->line_end >= card.size()) return std::nullopt;
  std::string_view text = trim_white_space(card.substr(heading->line_end + 1));
  if (text.empty()) return std::nullopt;
  return std::string(text);
}

std::string merge_answers(std::optional<std::string_view> earlier, std::string_view added) {
  std::string_view before = earlier ? trim_white_space(*earlier) : std::string_view();
  std::string_view now = trim_white_space(added);
  if (before.empty()) return std::string(now);
  if (now.empty()) return std::string(before);
  return std::string(before) + "\n\n" + std::string(now);
}

}  // namespace tessaly::decisions::cards
