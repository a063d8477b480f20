// Card off reasons: when the person sends a card back or dismisses it because
// something about it is off, the reasons they picked are kept in the card's
// front-matter key `off_reasons` as comma-separated words. Pure.
#pragma once

#include <optional>
#include <string_view>
#include <vector>

namespace tessaly::decisions::cards {

enum class OffReason {
  WritingAi,
  Misunderstood,
  NotGoodEnough,
  WrongQuestion,
  OutOfDate,
  NotRelevant,
  Broken,
};

// The word a card writer uses for the reason: "writing_ai", ...
std::string_view off_reason_word(OffReason reason);

// One reason word, trimmed, compared exactly; none for any other word.
std::optional<OffReason> parse_off_reason(std::string_view word);

// The known reasons of the card's `off_reasons`, in the order written,
// duplicates kept; unknown words are left out.
std::vector<OffReason> card_off_reasons(std::string_view card_text);

}  // namespace tessaly::decisions::cards
