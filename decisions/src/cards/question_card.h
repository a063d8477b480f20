// The question card reader: turns a card's text into `QuestionCard`. A card
// asks the person something (a choice, a login, a judgment, a set-up step)
// and later holds the answer. The reader has its own line scan: a field is a
// front-matter line that starts with its key, a colon and one space, and its
// value is unquoted with yaml_unquote (which decodes "\n"). The status alone
// is read by card_status, as every card rule reads it, since it decides what
// may happen to the card. Pure.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace tessaly::decisions::cards {

struct QuestionCard {
  std::string slug;  // never blank
  std::string question;
  std::string status;  // "open", "answered", "dismissed"; empty when absent
  std::optional<std::string> kind;
  std::optional<std::string> period;
  std::optional<std::string> books;
  std::optional<std::string> asked_by;
  std::optional<std::string> asked_at;
  std::optional<std::string> note;  // only when not empty
  std::vector<std::string> suggested_actions;
  std::vector<std::string> pieces;
  std::optional<std::string> answer;  // only when not empty
  std::optional<std::string> review;  // only when not empty
  bool copy = false;
  std::optional<std::string> studio;  // only when not blank
  bool chores = false;
  std::optional<std::uint32_t> spoken_answer_seconds;  // a spoken answer waits
  bool recording_unreadable = false;
  std::optional<std::string> goal;
  std::optional<std::uint32_t> number;
  std::optional<std::string> source;
  std::optional<std::string> context;
  std::vector<std::string> related_assets;

  bool operator==(const QuestionCard&) const = default;
};

// The card, or none when the text has no front-matter block or no slug.
std::optional<QuestionCard> read_question_card(std::string_view text);

// The rest of the first line that starts with "key: ", or none.
std::optional<std::string_view> question_line_value(const std::vector<std::string_view>& lines,
                                                    std::string_view key);

// The pieces of a card's `pieces` value: "[a | b]" split at "|", each
// cleaned and cut to 24 characters, duplicates and empties dropped, at most 30.
std::vector<std::string> parse_pieces(std::optional<std::string_view> value);

// The card when it is an open chores card of the wanted books (a card without
// books only when no books are wanted); none otherwise.
std::optional<QuestionCard> keep_open_chore_card(std::optional<std::string_view> wanted_books,
                                                 std::string_view card_text);

}  // namespace tessaly::decisions::cards
