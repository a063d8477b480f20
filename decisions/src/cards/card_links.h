// Card links: a card is read on its own, so a card that speaks of "the other
// card" must name that card by its identifier. These two rules find the
// identifiers a text mentions and a phrase that points at another card
// without naming it. Pure; never fail.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace tessaly::decisions::cards {

// The distinct card identifiers ("q-" + eight digits + "-word" groups) in the
// text, in order of first appearance. An identifier glued to a word, a path
// or an address is not one.
std::vector<std::string> card_ids_in_text(std::string_view text);

// The other-card phrase the text uses ("the other card", "that card", ...),
// lower-cased; none when there is none, or when the text is about a payment
// card ("visa", "credit card", ...).
std::optional<std::string> other_card_phrase(std::string_view text);

}  // namespace tessaly::decisions::cards
