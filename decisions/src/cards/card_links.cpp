#include "decisions/src/cards/card_links.h"

#include <algorithm>
#include <array>

#include "core/src/text/letter_case.h"
#include "core/src/text/letters.h"
#include "core/src/text/utf8.h"
#include "core/src/text/white_space.h"

namespace tessaly::decisions::cards {
namespace {

bool ascii_digit(char c) {
  return c >= '0' && c <= '9';
}
bool ascii_lower(char c) {
  return c >= 'a' && c <= 'z';
}
bool ascii_alnum(char c) {
  return ascii_digit(c) || ascii_lower(c) || (c >= 'A' && c <= 'Z');
}

// The identifier starting at `p` (which holds "q"), or an empty view.
std::string_view card_id_at(std::string_view text, std::size_t p) {
  if (p + 1 >= text.size() || text[p + 1] != '-') return {};
  if (p > 0) {
    char before = text[p - 1];
    if (ascii_alnum(before) || before == '-' || before == '.' || before == '/' || before == '@' ||
        before == '_') {
      return {};
    }
  }
  std::size_t i = p + 2;
  for (std::size_t k = 0; k < 8; ++k, ++i) {
    if (i >= text.size() || !ascii_digit(text[i])) return {};
  }
  if (i >= text.size()) return {};
  std::size_t end = 0;
  auto group_char = [](char c) { return ascii_lower(c) || ascii_digit(c); };
  while (i + 1 < text.size() && text[i] == '-' && group_char(text[i + 1])) {
    i += 1;
    while (i < text.size() && group_char(text[i])) ++i;
    end = i;
  }
  if (end == 0) return {};
  if (end < text.size() && (text[end] == '_' || ascii_alnum(text[end]))) return {};
  return text.substr(p, end - p);
}

constexpr std::array<std::string_view, 12> kPaymentWords = {
    "visa",      "mastercard",  "amex",      "american express", "credit card", "debit card",
    "bank card", "card ending", "ending in", "card number",      "kortet",      "kort "};

constexpr std::array<std::string_view, 12> kOtherCardPhrases = {
    "the other card",  "the other cards",   "this other card",     "that card",
    "that other card", "the previous card", "the earlier card",    "the card above",
    "the card below",  "the card before",   "the one card before", "your other card"};

constexpr std::array<std::string_view, 10> kPaymentFollowWords = {
    "fee",       "charge",      "payment", "payments", "purchase",
    "statement", "transaction", "ending",  "number",   "holder"};

// Lower-cased, white space runs made one space, ends trimmed.
std::string normalise(std::string_view text) {
  return text::join_words(text::unicode_lower(text));
}

// The run of letters and digits after `from`, once commas and spaces are skipped.
std::string_view next_word(std::string_view text, std::size_t from) {
  while (from < text.size() && (text[from] == ',' || text[from] == ' ')) ++from;
  std::size_t i = from;
  while (i < text.size()) {
    std::size_t next = i;
    if (!text::is_letter_or_digit(text::decode_utf8(text, next))) break;
    i = next;
  }
  return text.substr(from, i - from);
}

bool counts(std::string_view text, std::size_t at, std::string_view phrase) {
  if (at > 0 && ascii_alnum(text[at - 1])) return false;
  std::size_t end = at + phrase.size();
  if (end < text.size() && (text[end] == '-' || ascii_alnum(text[end]))) return false;
  std::string_view word = next_word(text, end);
  return std::find(kPaymentFollowWords.begin(), kPaymentFollowWords.end(), word) ==
         kPaymentFollowWords.end();
}

}  // namespace

std::vector<std::string> card_ids_in_text(std::string_view text) {
  std::vector<std::string> ids;
  std::size_t p = 0;
  while (p < text.size()) {
    if (text[p] == 'q') {
      if (auto id = card_id_at(text, p); !id.empty()) {
        if (std::find(ids.begin(), ids.end(), id) == ids.end()) ids.emplace_back(id);
        p += id.size();
        continue;
      }
    }
    ++p;
  }
  return ids;
}

std::optional<std::string> other_card_phrase(std::string_view text) {
  const std::string normal = normalise(text);
  for (auto word : kPaymentWords) {
    if (normal.find(word) != std::string::npos) return std::nullopt;
  }
  for (auto phrase : kOtherCardPhrases) {
    for (auto at = normal.find(phrase); at != std::string::npos; at = normal.find(phrase, at + 1)) {
      if (counts(normal, at, phrase)) return std::string(phrase);
    }
  }
  return std::nullopt;
}

}  // namespace tessaly::decisions::cards
