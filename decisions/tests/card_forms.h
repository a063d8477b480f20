// The forms a card's text comes in, for tests of the card rules: every line
// ending and byte-order mark, and the ways a status line may be written.
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace tessaly::decisions::cards::testing {

inline std::string with_crlf(std::string_view text) {
  std::string out;
  for (char c : text) {
    if (c == '\n') out += '\r';
    out += c;
  }
  return out;
}

// The card as written, with CR LF line breaks, and each with a byte-order mark.
inline std::vector<std::string> every_form(const std::string& card) {
  const std::string bom = "\xEF\xBB\xBF";
  return {card, with_crlf(card), bom + card, bom + with_crlf(card)};
}

// The ways a person or a program may write a status line saying `word`.
inline std::vector<std::string> status_lines(const std::string& word) {
  return {
      "status: " + word,
      "status: '" + word + "'",
      "status: \"" + word + "\"",
      "status: " + word + " # set by hand",
      "status: '" + word + "'  # set by hand",
      "status: \"" + word + "\"\t# set by hand",
      "status: " + word + "   ",
      "status:   '" + word + "'   ",
      "status:" + word,
  };
}

}  // namespace tessaly::decisions::cards::testing
