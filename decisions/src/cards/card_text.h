// Text helpers shared by the card rules: line-feed trimming, and the form of
// a value written into a card's front matter.
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace tessaly::decisions::cards {

std::string_view trim_leading_line_feeds(std::string_view s);
std::string_view trim_trailing_line_feeds(std::string_view s);
inline std::string_view trim_line_feeds(std::string_view s) {
  return trim_trailing_line_feeds(trim_leading_line_feeds(s));
}

// A value meant as a fixed word (a status, a time, an identifier) as it goes
// after "key: ". Such words go bare; a value from outside that is anything
// else (a line break, a quote, a "#", a leading indicator) is written
// double-quoted, so it can neither break the line nor add keys.
std::string card_field_value(std::string_view value);

// Whether the card's status (as card_status reads it) is "open".
bool is_open_card(std::string_view card_text);

}  // namespace tessaly::decisions::cards
