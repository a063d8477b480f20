#include "decisions/src/goals/goals_file.h"

#include "core/src/text/letter_case.h"
#include "core/src/text/white_space.h"
#include "decisions/src/frontmatter/fields.h"
#include "decisions/src/goals/note_text.h"
#include "decisions/src/goals/periods.h"

namespace tessaly::decisions::goals {

GoalsFile read_goals_period(std::string_view raw) {
  const std::string text = plain_note_text(raw);
  GoalsFile file;
  file.period = frontmatter::frontmatter_field(text, "period");
  file.checked_at = frontmatter::frontmatter_field(text, "checked_at");
  auto split = frontmatter::split_frontmatter(text);
  std::string_view body = split ? std::string_view(split->body) : std::string_view(text);

  bool in_comment = false;
  std::size_t pos = 0;
  while (pos <= body.size()) {
    auto nl = body.find('\n', pos);
    std::string_view line =
        text::trim_white_space(body.substr(pos, nl == std::string_view::npos ? nl : nl - pos));
    pos = nl == std::string_view::npos ? body.size() + 1 : nl + 1;
    if (in_comment) {
      in_comment = line.find("-->") == std::string_view::npos;
      continue;
    }
    if (line.size() >= 4 && line.starts_with("<!--")) {
      in_comment = line.find("-->") == std::string_view::npos;
      continue;
    }
    if (line.size() < 2) continue;
    if (line.starts_with("## ")) {
      std::string title(text::trim_white_space(line.substr(3)));
      file.goals.push_back({title, title_slug(title)});
      continue;
    }
    if ((line.starts_with("- ") || line.starts_with("* ")) && !file.goals.empty()) {
      std::string_view item = line.substr(2);
      auto colon = item.find(':');
      if (colon == std::string_view::npos) continue;
      if (text::ascii_lower(text::trim_white_space(item.substr(0, colon))) == "id") {
        std::string_view value = text::trim_white_space(item.substr(colon + 1));
        if (!value.empty()) file.goals.back().id = title_slug(value);
      }
    }
  }
  return file;
}

}  // namespace tessaly::decisions::goals
