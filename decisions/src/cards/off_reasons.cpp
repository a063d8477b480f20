#include "decisions/src/cards/off_reasons.h"

#include <array>

#include "core/src/text/white_space.h"
#include "decisions/src/cards/card_fields.h"
#include "decisions/src/frontmatter/fields.h"

namespace tessaly::decisions::cards {
namespace {

constexpr std::array<std::pair<OffReason, std::string_view>, 7> kWords = {{
    {OffReason::WritingAi, "writing_ai"},
    {OffReason::Misunderstood, "misunderstood"},
    {OffReason::NotGoodEnough, "not_good_enough"},
    {OffReason::WrongQuestion, "wrong_question"},
    {OffReason::OutOfDate, "out_of_date"},
    {OffReason::NotRelevant, "not_relevant"},
    {OffReason::Broken, "broken"},
}};

}  // namespace

std::string_view off_reason_word(OffReason reason) {
  for (const auto& [r, word] : kWords) {
    if (r == reason) return word;
  }
  return {};
}

std::optional<OffReason> parse_off_reason(std::string_view word) {
  word = text::trim_white_space(word);
  for (const auto& [reason, w] : kWords) {
    if (w == word) return reason;
  }
  return std::nullopt;
}

std::vector<OffReason> card_off_reasons(std::string_view card_text) {
  std::vector<OffReason> out;
  auto value = card_field(card_text, "off_reasons");
  if (!value) return out;
  std::string_view rest = *value;
  while (true) {
    auto comma = rest.find(',');
    if (auto r = parse_off_reason(rest.substr(0, comma))) out.push_back(*r);
    if (comma == std::string_view::npos) break;
    rest.remove_prefix(comma + 1);
  }
  return out;
}

}  // namespace tessaly::decisions::cards
