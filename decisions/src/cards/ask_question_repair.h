// Ask-question repair: a model sometimes writes its own tool-call markup into
// a question's text, so the text ends in closing tags and carries further
// arguments inline, each opened by `<parameter name="...">`. These rules take
// out what was meant: the text without the stray tags, and the inline
// arguments as (name, value) pairs. Pure.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace tessaly::decisions::cards {

// The text, trimmed, without the closing tags at its end, removed one by one
// while each sits on one line; a closing tag followed by more words stays.
std::string strip_trailing_closing_tags(std::string_view text);

struct LeakedParameters {
  std::string head;  // the text before the first opener, cleaned
  std::vector<std::pair<std::string, std::string>> parameters;  // in order
};

// None when the text holds no parameter opener or no complete parameter.
std::optional<LeakedParameters> split_leaked_parameters(std::string_view text);

}  // namespace tessaly::decisions::cards
