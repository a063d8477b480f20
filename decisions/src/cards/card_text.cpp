#include "decisions/src/cards/card_text.h"

#include "decisions/src/cards/card_fields.h"
#include "decisions/src/frontmatter/fields.h"

namespace tessaly::decisions::cards {

std::string_view trim_leading_line_feeds(std::string_view s) {
  while (!s.empty() && s.front() == '\n') s.remove_prefix(1);
  return s;
}

std::string_view trim_trailing_line_feeds(std::string_view s) {
  while (!s.empty() && s.back() == '\n') s.remove_suffix(1);
  return s;
}

std::string card_field_value(std::string_view value) {
  auto plain_char = [](char c) {
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '.' ||
           c == '_' || c == ':' || c == '+' || c == '-' || c == '/';
  };
  bool bare = !value.empty() && value.front() != '-' && value.front() != ':' && value.back() != ':';
  for (char c : value) bare = bare && plain_char(c);
  return bare ? std::string(value) : frontmatter::yaml_quote(value);
}

bool is_open_card(std::string_view card_text) {
  return card_status(card_text) == "open";
}

}  // namespace tessaly::decisions::cards
