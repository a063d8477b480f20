#include "decisions/src/cards/question_card.h"

#include <algorithm>

#include "core/src/text/line_ends.h"
#include "core/src/text/utf8.h"
#include "core/src/text/white_space.h"
#include "decisions/src/cards/card_fields.h"
#include "decisions/src/cards/spoken_answer.h"
#include "decisions/src/frontmatter/fields.h"

namespace tessaly::decisions::cards {
namespace {

using frontmatter::yaml_unquote;
using text::trim_white_space;

constexpr std::size_t kMaxPieces = 30;
constexpr std::size_t kMaxPieceChars = 24;

// The block between the opening "---" and the first line feed followed by
// three hyphens; none when there is no such line.
std::optional<std::string_view> card_block(std::string_view text) {
  if (text.size() < 3) return std::nullopt;
  text = text::strip_bom(text);
  if (!text.starts_with("---")) return std::nullopt;
  text.remove_prefix(3);
  auto end = text.find("\n---");
  if (end == std::string_view::npos) return std::nullopt;
  return text.substr(0, end);
}

std::vector<std::string_view> block_lines(std::string_view block) {
  std::vector<std::string_view> lines;
  std::size_t pos = 0;
  while (true) {
    auto nl = block.find('\n', pos);
    std::string_view line = block.substr(pos, nl == std::string_view::npos ? nl : nl - pos);
    while (line.ends_with('\r')) line.remove_suffix(1);
    lines.push_back(line);
    if (nl == std::string_view::npos) break;
    pos = nl + 1;
  }
  return lines;
}

std::vector<std::string> related_assets(const std::vector<std::string_view>& lines) {
  std::vector<std::string> out;
  auto start = std::find_if(lines.begin(), lines.end(), [](std::string_view l) {
    return text::trim_white_space_end(l) == "related_assets:";
  });
  if (start == lines.end()) return out;
  for (auto it = start + 1; it != lines.end(); ++it) {
    std::string_view line = *it;
    if (line.empty() || (line.front() != ' ' && line.front() != '\t')) break;
    std::string_view item = text::trim_white_space_start(line);
    if (item.size() < 2 || !item.starts_with("- ")) continue;
    std::string value = yaml_unquote(trim_white_space(item.substr(2)));
    if (!trim_white_space(value).empty()) out.push_back(std::move(value));
  }
  return out;
}

bool is_true(const std::optional<std::string>& value) {
  return value && trim_white_space(*value) == "true";
}

std::optional<std::string> non_empty(std::optional<std::string> value) {
  if (value && value->empty()) return std::nullopt;
  return value;
}

std::optional<std::string> non_blank(std::optional<std::string> value) {
  if (value && trim_white_space(*value).empty()) return std::nullopt;
  return value;
}

// Cuts to the first `n` characters.
std::string first_chars(std::string_view s, std::size_t n) {
  return std::string(text::utf8_prefix(s, n));
}

std::string clean_piece(std::string_view piece) {
  std::string spaced;
  for (std::size_t i = 0; i < piece.size(); ++i) {
    if (piece.substr(i, 2) == "=>") {
      spaced += ' ';
      ++i;
    } else if (piece[i] == '|' || piece[i] == '"' || piece[i] == ',') {
      spaced += ' ';
    } else {
      spaced += piece[i];
    }
  }
  // Runs of white space become one space.
  std::string collapsed;
  std::size_t i = 0;
  bool in_space = false;
  while (i < spaced.size()) {
    std::size_t start = i;
    char32_t c = text::decode_utf8(spaced, i);
    if (text::is_white_space(c)) {
      if (!in_space) collapsed += ' ';
      in_space = true;
    } else {
      collapsed.append(spaced, start, i - start);
      in_space = false;
    }
  }
  return std::string(trim_white_space(first_chars(collapsed, kMaxPieceChars)));
}

}  // namespace

std::optional<std::string_view> question_line_value(const std::vector<std::string_view>& lines,
                                                    std::string_view key) {
  std::string prefix = std::string(key) + ": ";
  for (auto line : lines) {
    if (line.starts_with(prefix)) return line.substr(prefix.size());
  }
  return std::nullopt;
}

std::vector<std::string> parse_pieces(std::optional<std::string_view> value) {
  std::vector<std::string> out;
  if (!value) return out;
  std::string_view v = trim_white_space(*value);
  while (v.starts_with('[')) v.remove_prefix(1);
  while (v.ends_with(']')) v.remove_suffix(1);
  while (out.size() < kMaxPieces) {
    auto bar = v.find('|');
    std::string piece = clean_piece(v.substr(0, bar));
    if (!piece.empty() && std::find(out.begin(), out.end(), piece) == out.end()) {
      out.push_back(std::move(piece));
    }
    if (bar == std::string_view::npos) break;
    v.remove_prefix(bar + 1);
  }
  return out;
}

std::optional<QuestionCard> read_question_card(std::string_view text) {
  auto block = card_block(text);
  if (!block) return std::nullopt;
  const auto lines = block_lines(*block);
  auto field = [&](std::string_view key) -> std::optional<std::string> {
    auto raw = question_line_value(lines, key);
    if (!raw) return std::nullopt;
    return yaml_unquote(*raw);
  };

  auto slug = field("slug");
  if (!slug) return std::nullopt;
  QuestionCard card;
  card.slug = std::string(trim_white_space(*slug));
  if (card.slug.empty()) return std::nullopt;
  card.question = field("question").value_or("");
  // The status decides what may happen to the card, so it is read as every
  // other card rule reads it.
  card.status = card_status(text).value_or("");
  card.kind = field("kind");
  card.period = field("period");
  card.books = field("books");
  card.asked_by = field("asked_by");
  card.asked_at = field("asked_at");
  card.note = non_empty(field("note"));
  if (auto actions = field("suggested_actions")) {
    std::string_view rest = *actions;
    while (true) {
      auto bar = rest.find('|');
      std::string_view piece = trim_white_space(rest.substr(0, bar));
      if (!piece.empty()) card.suggested_actions.emplace_back(piece);
      if (bar == std::string_view::npos) break;
      rest.remove_prefix(bar + 1);
    }
  }
  auto pieces = field("pieces");
  card.pieces = parse_pieces(pieces ? std::optional<std::string_view>(*pieces) : std::nullopt);
  card.answer = non_empty(field("answer"));
  card.review = non_empty(field("review"));
  card.copy = is_true(field("copy"));
  card.studio = non_blank(field("studio"));
  card.chores = is_true(field("chores"));
  // The spoken-answer rules split the block themselves; they see the card
  // without its byte-order mark, like every other field.
  std::string_view unmarked = text::strip_bom(text);
  if (auto state = question_card_answer_state(unmarked)) {
    card.spoken_answer_seconds = state->seconds;
  }
  card.recording_unreadable = is_recording_unreadable(unmarked);
  if (auto goal = field("goal"); goal && !trim_white_space(*goal).empty()) {
    card.goal = std::string(trim_white_space(*goal));
  }
  if (auto number = field("number")) card.number = parse_card_number(*number);
  card.source = non_blank(field("source"));
  card.context = non_blank(field("context"));
  card.related_assets = related_assets(lines);
  return card;
}

std::optional<QuestionCard> keep_open_chore_card(std::optional<std::string_view> wanted_books,
                                                 std::string_view card_text) {
  auto card = read_question_card(card_text);
  if (!card || !card->chores || card->status != "open") return std::nullopt;
  std::string_view books = card->books ? trim_white_space(*card->books) : std::string_view();
  if (books.empty() ? wanted_books.has_value() : wanted_books != books) return std::nullopt;
  return card;
}

}  // namespace tessaly::decisions::cards
