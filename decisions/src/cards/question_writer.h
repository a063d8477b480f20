// Writing new question cards: the one renderer of a card's text, its slug and
// its one-press answers, used by every writer of a new card (the ask tool,
// session questions, refusal cards, stuck-note cards). The caller chooses the
// folder and writes the file (core-lib/src/cards/card_files.h). Pure.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace tessaly::decisions::cards {

// The text in double quotes: backslash and double quote escaped, line feed as
// \n, tab as \t, carriage returns dropped. Other control characters are
// written as \xNN so that no value from outside can make the front matter
// unreadable; yaml_unquote and the card reader give the text back.
std::string escape_quoted(std::string_view text);

// One one-press answer under a card; without `answer` the label is the answer.
struct SuggestedActionParam {
  std::string label;
  std::optional<std::string> answer;
};

inline constexpr std::size_t kMaxSuggestedActions = 3;

// The outcome of encode_suggested_actions: both empty for an empty list.
struct EncodedActions {
  std::optional<std::string> value;  // "Yes | No => not now", not yet quoted
  std::optional<std::string> error;  // why the list was refused
};

// Checks and encodes the actions: items joined by " | ", each the trimmed
// label, or "label => answer" when the answer differs. Refuses more than
// three, an empty label, a label holding "|" or "=>", the card's own
// "Something's off?", a label listed twice, an answer holding "|".
EncodedActions encode_suggested_actions(const std::vector<SuggestedActionParam>& actions);

// Whether the label is the card's own "Something's off?" action, however it
// is cased or punctuated, in any language of the catalogue.
bool is_something_off_label(std::string_view label);

// The ASCII text a lower-case character folds to for a slug ("ä" -> "ae");
// any other character comes back as itself, encoded in UTF-8.
std::string fold_char_for_slug(char32_t c);
std::string fold_text_for_slug(std::string_view text);

// "{date}-{words}": the first ten bytes of `asked_at` without dashes (empty
// when it is shorter), and up to six lower-case ASCII words of the question;
// "q-{now_ms}" when it has none. Only ASCII letters, digits and "-" ever
// appear, so a slug cannot name another folder; it is not unique on its own.
std::string new_question_slug(std::string_view question, std::string_view asked_at,
                              std::int64_t now_ms);

// The text when it has 1 to 64 characters, all a-z, 0-9 or "-"; none otherwise.
std::optional<std::string> checked_slug(std::string_view text);

// The fields of a new card. Values of the one-word keys (slug, status,
// asked_by, asked_at, period, books, kind, answered_by, answered_at, urgency,
// the related items) go bare when they are plain words, and quoted when they
// are not, so no value can add a key or end the front matter.
struct QuestionCardFields {
  std::string slug;
  std::string question;
  std::string status = "open";
  std::string asked_by;
  std::string asked_at;
  std::optional<std::string> period;
  std::optional<std::string> books;
  std::optional<std::string> kind;
  std::optional<std::string> suggested_actions;  // encode_suggested_actions' value
  std::optional<std::string> answered_by;
  std::optional<std::string> answered_at;
  std::optional<std::string> answer;
  std::string urgency = "medium";
  std::optional<std::string> context;
  std::optional<std::string> note;
  std::vector<std::string> related_entities;
  std::vector<std::string> related_assets;
};

// The whole card: front matter in a fixed order, then "# Question", the
// question and, with a context, "## Context" and the context.
std::string render_question_frontmatter(const QuestionCardFields& card);

enum class RoundPermissionOutcome { Allow, AllowFailed, NotNow, Never };

// The outcome named by "allow", "allow_failed", "not_now" or "never",
// compared exactly; none for any other text.
std::optional<RoundPermissionOutcome> parse_round_permission_outcome(std::string_view word);

}  // namespace tessaly::decisions::cards
