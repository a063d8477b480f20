#include "decisions/src/cards/question_writer.h"

#include <algorithm>
#include <array>
#include <utility>

#include "core/src/text/letter_case.h"
#include "core/src/text/utf8.h"
#include "core/src/text/white_space.h"
#include "decisions/src/cards/card_text.h"
#include "decisions/src/i18n/lookup.h"

namespace tessaly::decisions::cards {
namespace {

// "\"label\"" with quotes and backslashes escaped, as refusals show a label.
std::string shown(std::string_view text) {
  std::string out = "\"";
  for (char c : text) {
    if (c == '"' || c == '\\') out += '\\';
    out += c;
  }
  return out + "\"";
}

std::string something_off_form(std::string_view label) {
  std::string lower = text::unicode_lower(label);
  std::string out;
  for (std::size_t i = 0; i < lower.size();) {
    char32_t c = text::decode_utf8(lower, i);
    if (c == U'\u2019' || c == U'\u2018' || c == U'`') c = U'\'';
    text::append_utf8(out, c);
  }
  std::string_view rest = text::trim_white_space(out);
  for (bool cut = true; cut;) {
    cut = false;
    std::size_t end = rest.size();
    if (end == 0) break;
    char32_t last = text::decode_utf8_before_checked(rest, end);
    if (last == U'!' || last == U'.' || last == U'?' || last == U'\uFF1F' ||
        text::is_white_space(last)) {
      rest = rest.substr(0, end);
      cut = true;
    }
  }
  return std::string(rest);
}

// A one-word value as it goes after "key: ": bare when plain, quoted when
// it could break the line or read as something else.
std::string word_value(std::string_view value) {
  return value.empty() ? std::string() : card_field_value(value);
}

void line(std::string& out, std::string_view key, std::string_view value) {
  out.append(key).append(": ").append(value).append("\n");
}

void list(std::string& out, std::string_view key, const std::vector<std::string>& items) {
  if (items.empty()) return;
  out.append(key).append(":\n");
  for (const auto& item : items) out.append("  - ").append(word_value(item)).append("\n");
}

struct Fold {
  std::string_view to;
  std::u32string_view from;
};

constexpr std::array<Fold, 19> kFolds{{
    {"a", U"àáâãåāą"}, {"ae", U"äæ"},   {"c", U"çćč"}, {"d", U"ď"},   {"e", U"èéêëēęě"},
    {"g", U"ğ"},       {"i", U"ìíîïı"}, {"l", U"ł"},   {"n", U"ñńň"}, {"o", U"òóôõøő"},
    {"oe", U"öœ"},     {"r", U"ř"},     {"s", U"śşš"}, {"ss", U"ß"},  {"t", U"ť"},
    {"u", U"ùúûůű"},   {"ue", U"ü"},    {"y", U"ýÿ"},  {"z", U"źżž"},
}};

bool ascii_alnum(char c) {
  return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9');
}

}  // namespace

std::string escape_quoted(std::string_view text) {
  static constexpr char kHex[] = "0123456789abcdef";
  std::string out = "\"";
  for (char c : text) {
    switch (c) {
      case '\\':
        out += "\\\\";
        break;
      case '"':
        out += "\\\"";
        break;
      case '\r':
        break;
      case '\n':
        out += "\\n";
        break;
      case '\t':
        out += "\\t";
        break;
      default:
        if (static_cast<unsigned char>(c) < 0x20 || c == 0x7f) {
          out += "\\x";
          out += kHex[(c >> 4) & 0xf];
          out += kHex[c & 0xf];
        } else {
          out += c;
        }
    }
  }
  return out + "\"";
}

EncodedActions encode_suggested_actions(const std::vector<SuggestedActionParam>& actions) {
  if (actions.empty()) return {};
  if (actions.size() > kMaxSuggestedActions) {
    return {std::nullopt,
            std::to_string(actions.size()) + " suggested actions — at most " +
                std::to_string(kMaxSuggestedActions) +
                " are allowed. Past three they stop being shortcuts and become a form, and the "
                "answer field is right there."};
  }
  std::vector<std::string_view> labels;
  std::string encoded;
  for (const auto& action : actions) {
    const std::string_view label = text::trim_white_space(action.label);
    if (label.empty()) return {std::nullopt, "a suggested action needs a label"};
    for (std::string_view sep : {"|", "=>"}) {
      if (label.find(sep) != std::string_view::npos) {
        return {std::nullopt, "suggested action label " + shown(label) + " contains " + shown(sep) +
                                  ", which separates the list on disk — choose wording without it"};
      }
    }
    if (is_something_off_label(label)) {
      return {std::nullopt, "suggested action " + shown(label) +
                                " is the app's own *Something's off?*, which every card already "
                                "carries: leave it out, the person reaches it from the card"};
    }
    if (std::find(labels.begin(), labels.end(), label) != labels.end()) {
      return {std::nullopt, "suggested action " + shown(label) + " is listed twice"};
    }
    labels.push_back(label);
    if (!encoded.empty()) encoded += " | ";
    encoded += label;
    const std::string_view answer =
        action.answer ? text::trim_white_space(*action.answer) : std::string_view();
    if (!answer.empty() && answer != label) {
      if (answer.find('|') != std::string_view::npos) {
        return {std::nullopt, "suggested action answer " + shown(answer) +
                                  " contains '|', which separates the list on disk"};
      }
      encoded.append(" => ").append(answer);
    }
  }
  return {std::move(encoded), std::nullopt};
}

bool is_something_off_label(std::string_view label) {
  const std::string form = something_off_form(label);
  if (form == "somethings off" || form == "something's off" || form == "something is off") {
    return true;
  }
  for (const auto& locale : i18n::catalogue_locales("shell")) {
    auto text = i18n::i18n_text("shell", "card_something_off", locale);
    if (text && something_off_form(*text) == form) return true;
  }
  return false;
}

std::string fold_char_for_slug(char32_t c) {
  for (const auto& fold : kFolds) {
    if (fold.from.find(c) != std::u32string_view::npos) return std::string(fold.to);
  }
  std::string out;
  text::append_utf8(out, c);
  return out;
}

std::string fold_text_for_slug(std::string_view text) {
  std::string out;
  for (std::size_t i = 0; i < text.size();) out += fold_char_for_slug(text::decode_utf8(text, i));
  return out;
}

std::string new_question_slug(std::string_view question, std::string_view asked_at,
                              std::int64_t now_ms) {
  // Only the digits of the date part are kept: a time from outside could
  // otherwise carry "/" or "." into a file name.
  std::string date;
  if (asked_at.size() >= 10 &&
      (asked_at.size() == 10 || !text::is_utf8_continuation(asked_at[10]))) {
    for (char c : asked_at.substr(0, 10)) {
      if (c >= '0' && c <= '9') date += c;
    }
  }
  std::string folded = fold_text_for_slug(text::unicode_lower(question));
  std::string words;
  int count = 0;
  for (std::size_t i = 0; i < folded.size() && count < 6;) {
    while (i < folded.size() && !ascii_alnum(folded[i])) ++i;
    const std::size_t start = i;
    while (i < folded.size() && ascii_alnum(folded[i])) ++i;
    if (i == start) break;
    if (!words.empty()) words += '-';
    words += text::ascii_lower(folded.substr(start, i - start));
    ++count;
  }
  if (words.empty()) words = "q-" + std::to_string(now_ms);
  return date + "-" + words;
}

std::optional<std::string> checked_slug(std::string_view text) {
  if (text.empty() || text.size() > 64) return std::nullopt;
  for (char c : text) {
    if (!((c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '-')) return std::nullopt;
  }
  return std::string(text);
}

std::string render_question_frontmatter(const QuestionCardFields& card) {
  std::string out = "---\nentity_type: question\n";
  line(out, "slug", word_value(card.slug));
  line(out, "question", escape_quoted(card.question));
  line(out, "status", word_value(card.status));
  line(out, "asked_by", word_value(card.asked_by));
  line(out, "asked_at", word_value(card.asked_at));
  if (card.period) line(out, "period", word_value(*card.period));
  if (card.books) line(out, "books", word_value(*card.books));
  if (card.kind) line(out, "kind", word_value(*card.kind));
  if (card.suggested_actions)
    line(out, "suggested_actions", escape_quoted(*card.suggested_actions));
  if (card.answered_by) line(out, "answered_by", word_value(*card.answered_by));
  if (card.answered_at) line(out, "answered_at", word_value(*card.answered_at));
  if (card.answer) line(out, "answer", escape_quoted(*card.answer));
  line(out, "urgency", word_value(card.urgency));
  if (card.context) line(out, "context", escape_quoted(*card.context));
  if (card.note) line(out, "note", escape_quoted(*card.note));
  list(out, "related_entities", card.related_entities);
  list(out, "related_assets", card.related_assets);
  out += "---\n\n# Question\n\n";
  out += card.question;
  out += "\n";
  if (card.context) out.append("\n## Context\n\n").append(*card.context).append("\n");
  return out;
}

std::optional<RoundPermissionOutcome> parse_round_permission_outcome(std::string_view word) {
  static constexpr std::pair<std::string_view, RoundPermissionOutcome> kWords[] = {
      {"allow", RoundPermissionOutcome::Allow},
      {"allow_failed", RoundPermissionOutcome::AllowFailed},
      {"not_now", RoundPermissionOutcome::NotNow},
      {"never", RoundPermissionOutcome::Never},
  };
  for (const auto& [text, outcome] : kWords) {
    if (word == text) return outcome;
  }
  return std::nullopt;
}

}  // namespace tessaly::decisions::cards
