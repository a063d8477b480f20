#include "decisions/src/cards/ask_question_repair.h"

#include "core/src/text/white_space.h"

namespace tessaly::decisions::cards {
namespace {

constexpr std::string_view kOpener = "<parameter name=\"";
constexpr std::string_view kNameEnd = "\">";

}  // namespace

std::string strip_trailing_closing_tags(std::string_view text) {
  std::string_view t = text::trim_white_space(text);
  while (!t.empty() && t.back() == '>') {
    auto tag = t.rfind("</");
    if (tag == std::string_view::npos || t.substr(tag).find('\n') != std::string_view::npos) break;
    t = text::trim_white_space_end(t.substr(0, tag));
  }
  return std::string(t);
}

std::optional<LeakedParameters> split_leaked_parameters(std::string_view text) {
  auto first = text.find(kOpener);
  if (first == std::string_view::npos) return std::nullopt;
  LeakedParameters out{strip_trailing_closing_tags(text.substr(0, first)), {}};
  std::size_t at = first;
  while (true) {
    auto opener = text.find(kOpener, at);
    if (opener == std::string_view::npos) break;
    auto name_start = opener + kOpener.size();
    auto name_end = text.find(kNameEnd, name_start);
    if (name_end == std::string_view::npos) break;
    auto value_start = name_end + kNameEnd.size();
    auto value_end = text.find(kOpener, value_start);
    if (value_end == std::string_view::npos) value_end = text.size();
    out.parameters.emplace_back(
        std::string(text.substr(name_start, name_end - name_start)),
        strip_trailing_closing_tags(text.substr(value_start, value_end - value_start)));
    at = value_end;
  }
  if (out.parameters.empty()) return std::nullopt;
  return out;
}

}  // namespace tessaly::decisions::cards
