#include "core-lib/src/cards/card_lookups.h"

#include "core-lib/src/notes/asset_note.h"
#include "core/src/text/utf8.h"
#include "decisions/src/cards/card_fields.h"

namespace tessaly::cards {
namespace {

constexpr std::size_t kQuestionChars = 140;

std::optional<std::string> string_field(const serial::YamlValue& card, std::string_view key) {
  const serial::YamlValue* value = card.find(key);
  if (!value) return std::nullopt;
  return value->as_string();
}

struct ReadCard {
  std::string text;
  serial::YamlValue front;
};

std::optional<ReadCard> read_card(const std::filesystem::path& path) {
  try {
    ReadCard card{notes::read_note_file(path), {}};
    card.front = notes::read_frontmatter_value(card.text).mapping;
    return card;
  } catch (const std::exception&) {
    return std::nullopt;
  }
}

}  // namespace

std::optional<std::string> question_closed_at(const serial::YamlValue& card) {
  auto slug = string_field(card, "slug");
  if (!slug || slug->empty()) return std::nullopt;
  std::string at;
  if (auto answered = string_field(card, "answered_at"); answered && !answered->empty()) {
    at = *answered;
  } else if (auto dismissed = string_field(card, "dismissed_at")) {
    at = *dismissed;
  }
  return *slug + "@" + at;
}

std::optional<std::string> answer_relay_message(const serial::YamlValue& card) {
  const std::string question = string_field(card, "question").value_or("");
  const std::string answer = string_field(card, "answer").value_or("");
  return "[Answer received from the user] You asked: \"" +
         std::string(text::utf8_prefix(question, kQuestionChars)) + "\" \u2014 they answered: \"" +
         answer +
         "\". Continue the workflow using this answer (update the live UI as you go). Tell them "
         "the OUTCOME, not your intention: if something they asked for could not be done, say so "
         "on a new question card. A failure written only to a log file is never seen, and \"I'm "
         "sending it now\" with nothing after it reads as done.";
}

std::optional<std::string> question_closed_signature(const std::filesystem::path& card) {
  auto read = read_card(card);
  if (!read) return std::nullopt;
  return question_closed_at(read->front);
}

std::optional<std::string> answered_question_message(const std::filesystem::path& card,
                                                     const CardReplies& replies) {
  auto read = read_card(card);
  if (!read) return std::nullopt;
  auto answer = string_field(read->front, "answer");
  if (!decisions::cards::is_answered_card(read->text) || !answer || answer->empty()) {
    return std::nullopt;
  }
  if (replies.guard_card_reply) {
    if (auto reply = replies.guard_card_reply(card)) return reply;
  }
  if (replies.card_off_labels) {
    if (auto reply = replies.card_off_labels(read->text)) return reply;
  }
  return answer_relay_message(read->front);
}

}  // namespace tessaly::cards
